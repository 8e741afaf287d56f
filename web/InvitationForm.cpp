#include "web/InvitationForm.h"

#include <QDate>
#include <QTime>

using namespace Qt::StringLiterals;

const QStringList InvitationForm::weekdayValues{u"dom"_s, u"seg"_s, u"ter"_s, u"qua"_s, u"qui"_s, u"sex"_s, u"sab"_s};
const QStringList InvitationForm::weekdayCaptions{u"dom"_s, u"seg"_s, u"ter"_s, u"qua"_s,
                                                  u"qui"_s, u"sex"_s, u"sáb"_s};

InvitationForm InvitationForm::read(const std::multimap<std::string, std::string> &fields)
{
    auto field = [&](const char *name) {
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
    f.obs = field("obs");
    const auto [first, last] = fields.equal_range("dias");
    for (auto it = first; it != last; ++it)
        f.dias.append(QString::fromStdString(it->second));
    return f;
}

QString InvitationForm::parse(Invitations::Invitation &i) const
{
    i.guest = nome;
    i.document = documento;
    i.first = QDate::fromString(inicio, Qt::ISODate);
    i.last = QDate::fromString(fim, Qt::ISODate);
    for (const auto &[typed, time] : {std::pair{&horaInicio, &i.from}, std::pair{&horaFim, &i.to}}) {
        if (typed->isEmpty())
            continue;
        *time = QTime::fromString(*typed, u"HH:mm"_s);
        if (!time->isValid())
            return u"Informe as horas como HH:MM."_s;
    }
    bool number = false;
    i.entries = entradas.isEmpty() ? 1 : entradas.toInt(&number);
    if (!entradas.isEmpty() && !number)
        return u"Informe o número de entradas (0 = sem limite)."_s;
    for (const QString &d : dias)
        if (!weekdayValues.contains(d))
            return Invitations::weekdaysMessage();
    if (!dias.isEmpty()) {
        QString days;
        for (const QString &d : weekdayValues)
            days += dias.contains(d) ? u'S' : u'N';
        i.weekdays = days;
    }
    i.obs = obs;
    return QString();
}
