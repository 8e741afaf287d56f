#pragma once

#include <QString>

class QWidget;

// One visitor's visit history since 1 January 2000, under a header with the
// visitor's document, name, company and photo, shown in the report preview.
namespace FichaDeVisitas {

// Shows the preview of the visitor's visits (the document as typed), or
// the information box when the visitor has none. Database failures are
// thrown as DatabaseError.
void imprime(const QString &documento, QWidget *parent);

} // namespace FichaDeVisitas
