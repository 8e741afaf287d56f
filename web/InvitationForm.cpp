/*
 * Converts a host's invitation form between typed text and an Invitations::Invitation. read()
 * copies the posted fields into strings, parse() turns those strings into dates, times, an entry
 * count and a weekday mask, and of() goes back from an invitation to the strings a form is filled
 * with. Both directions share weekdayValues, whose order gives each weekday its place in the mask.
 * parse() writes into the caller's object as it goes, so after a refusal that object is partly
 * filled.
 */
#include "web/InvitationForm.h"

#include <QDate>
#include <QTime>

using namespace Qt::StringLiterals;
using Field = Invitations::Refusal::Field;

// The index is the weekday's position in the S/N mask, so another order would change what stored
// masks mean.
const QStringList InvitationForm::weekdayValues{u"dom"_s, u"seg"_s, u"ter"_s, u"qua"_s, u"qui"_s, u"sex"_s, u"sab"_s};
const QStringList InvitationForm::weekdayCaptions{u"dom"_s, u"seg"_s, u"ter"_s, u"qua"_s,
                                                  u"qui"_s, u"sex"_s, u"sáb"_s};

InvitationForm InvitationForm::read(const std::multimap<std::string, std::string> &fields)
{
    auto field = [&](const char *name) {
        // A missing field reads as an empty string, so parse() treats absent and blank alike.
        const auto it = fields.find(name);
        return it == fields.end() ? QString() : QString::fromStdString(it->second).trimmed();
    };
    InvitationForm f;
    f.nome = field("nome");
    f.documento = field("documento");
    f.inicio = field("data_inicio");
    f.fim = field("data_fim");
    f.horaInicio = field("hora_inicio");
    f.horaFim = field("hora_fim");
    f.entradas = field("entradas");
    f.entradasNumero = field("entradas_numero");
    f.obs = field("obs");
    f.email = field("email");
    f.placa = field("placa");
    // Each ticked box posts its own "dias", hence a range instead of field().
    const auto [first, last] = fields.equal_range("dias");
    for (auto it = first; it != last; ++it)
        f.dias.append(QString::fromStdString(it->second));
    return f;
}

InvitationForm InvitationForm::of(const Invitations::Invitation &i)
{
    InvitationForm f;
    f.inicio = i.first.toString(Qt::ISODate);
    f.fim = i.last.toString(Qt::ISODate);
    if (i.from.isValid())
        f.horaInicio = i.from.toString(u"HH:mm"_s);
    if (i.to.isValid())
        f.horaFim = i.to.toString(u"HH:mm"_s);
    // Bounded by both lists, so an empty mask ticks nothing.
    for (qsizetype d = 0; d < i.weekdays.size() && d < weekdayValues.size(); ++d)
        if (i.weekdays.at(d) == u'S')
            f.dias.append(weekdayValues.at(d));
    // 0 and 1 have choices of their own; 5 becomes "n" with "5" in the number field.
    if (i.entries == 0 || i.entries == 1) {
        f.entradas = QString::number(i.entries);
    } else {
        f.entradas = u"n"_s;
        f.entradasNumero = QString::number(i.entries);
    }
    f.obs = i.obs;
    f.placa = i.plate;
    return f;
}

bool InvitationForm::onceByDefault(const QDate &first, const QDate &last, const QStringList &dias)
{
    // A missing date counts as a single day here.
    return dias.isEmpty() && (!first.isValid() || !last.isValid() || first == last);
}

Invitations::Refusal InvitationForm::parse(Invitations::Invitation &i) const
{
    i.guest = nome;
    i.document = documento;
    i.first = QDate::fromString(inicio, Qt::ISODate);
    i.last = QDate::fromString(fim, Qt::ISODate);
    if (!inicio.isEmpty() && !i.first.isValid())
        return {Field::Period, u"Informe o primeiro dia como dd/mm/aaaa."_s};
    if (!fim.isEmpty() && !i.last.isValid())
        return {Field::Period, u"Informe o último dia como dd/mm/aaaa."_s};
    // The pairs hold pointers so that the loop writes straight into i.from and i.to; a blank hour
    // leaves the caller's value as it was.
    for (const auto &[typed, time] : {std::pair{&horaInicio, &i.from}, std::pair{&horaFim, &i.to}}) {
        if (typed->isEmpty())
            continue;
        *time = QTime::fromString(*typed, u"HH:mm"_s);
        if (!time->isValid())
            return {Field::Hours, u"Informe as horas como HH:MM."_s};
    }
    for (const QString &d : dias)
        if (!weekdayValues.contains(d))
            return {Field::Weekdays, Invitations::weekdaysMessage()};
    // Ticking seg and qua gives "NSNSNNN"; with nothing ticked the caller's mask stays untouched.
    if (!dias.isEmpty()) {
        QString days;
        for (const QString &d : weekdayValues)
            days += dias.contains(d) ? u'S' : u'N';
        i.weekdays = days;
    }
    if (entradas == u"1"_s || entradas == u"0"_s) {
        i.entries = entradas.toInt();
    } else if (entradas == u"n"_s) {
        bool number = false;
        i.entries = entradasNumero.toInt(&number);
        if (!number || i.entries < 1)
            return {Field::Entries, u"Informe quantas vezes o convidado pode entrar (de 1 a %1)."_s.arg(
                                        Invitations::maxEntries)};
    } else if (entradas.isEmpty()) {
        i.entries = onceByDefault(i.first, i.last, dias) ? 1 : 0;
    } else {
        return {Field::Entries, u"Escolha quantas vezes o convidado pode entrar."_s};
    }
    i.obs = obs;
    i.email = email;
    i.plate = placa;
    return {};
}
