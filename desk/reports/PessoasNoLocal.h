#pragma once

#include <QString>

class QWidget;

// The list of everyone still inside, for a fire alarm or a change of shift:
// the badges out and today's open visits without a badge, read when it is
// asked for and shown in the report preview.
namespace PessoasNoLocal {

// Shows the preview, or the information box when nobody is inside. Database
// failures are thrown as DatabaseError; nothing is kept afterwards.
void imprime(const QString &portaria, QWidget *parent);

} // namespace PessoasNoLocal
