/*
 * Builds the report of one person's data and writes it as a PDF. layout turns its flags into a
 * list of sections, each with a title band, a detail band for a row and a band for an empty
 * dataset, placing captions and fields in millimetres across a 196 mm line. gravaPdf derives the
 * flags from the datasets it was given and hands the renderer the layout together with those
 * datasets. Sections and datasets are listed in two places and must keep the same order: visitor,
 * visits, release requests, invitations, e-mails.
 */
#include "util/RelatorioTitular.h"

#include "data/FDQuery.h"

#include <QFile>
#include <QFileInfo>

#include <stdexcept>

using namespace Qt::StringLiterals;
using Report::Element;
using Kind = Report::Element::Kind;

namespace {

constexpr double lineMm = 4.4;
constexpr double pt = 9;

Element label(const QString &text, double l, double t, double w, double size = pt)
{
    return Report::bold(Report::label(text, size, l, t, w, lineMm));
}

Element field(const QString &name, double l, double t, double w)
{
    return Report::field(name, pt, l, t, w, lineMm);
}

// A caption and its value on one line.
QList<Element> pair(const QString &caption, double captionMm, const QString &name, double l, double t, double w)
{
    // The width w covers both parts: with l 78, captionMm 35 and w 76 the caption takes 78 to 113
    // and the value 113 to 154.
    return {label(caption, l, t, captionMm), field(name, l + captionMm, t, w - captionMm)};
}

Element rule(double t)
{
    return Report::rule(0, t, 196);
}

// The lines of a list's detail band, one under the other from `t`.
struct Linhas
{
    QList<Element> elementos;
    double t = 1;

    // The elements come already placed at the current t, since arguments are evaluated before the
    // call; moving t afterwards puts the next row 4.8 mm lower.
    void add(const QList<QList<Element>> &partes)
    {
        for (const auto &p : partes)
            elementos += p;
        t += lineMm + 0.4;
    }
};

} // namespace

namespace RelatorioTitular {

// The last two sections are nested: without comConvites the function returns before it adds the
// e-mails, whatever comEmails says.
Report::Layout layout(const QDateTime &emitidoEm, bool comConvites, bool comEmails, bool comLiberacoes, bool comPlaca)
{
    Report::Layout layout;
    layout.jobName = u"Dados Pessoais do Titular"_s;
    Element titulo = label(u"Dados Pessoais do Titular"_s, 0, 2, 150, 14);
    // label gives the height of one 9 pt line, too low for 14 pt type; with 7 mm the title ends at
    // 9, above the issue line at 11.
    titulo.mm.setHeight(7);
    layout.header = {18,
                     {titulo,
                      label(u"Emitido em %1"_s.arg(emitidoEm.toString(u"dd/MM/yyyy HH:mm:ss"_s)), 0, 11, 120),
                      rule(16.5)}};

    Element pagina;
    pagina.kind = Kind::PageNumber;
    pagina.text = u"Página %1 de %2"_s;
    pagina.fontPt = 8;
    pagina.align = Qt::AlignRight;
    pagina.mm = QRectF(146, 2, 50, lineMm);
    layout.footer = {8, {pagina}};

    // The visitor row: every column, the photo on the right.
    Report::Section visitante;
    visitante.title = {8, {label(u"Cadastro do visitante"_s, 0, 1, 120, 11)}};
    QList<Element> v;
    const double l = 0, r = 78, w = 76;
    double t = 1;
    auto linha = [&](const QList<Element> &a, const QList<Element> &b = {}) {
        v += a;
        v += b;
        t += lineMm + 0.6;
    };
    linha(pair(u"Documento:"_s, 22, u"CPF"_s, l, t, w), pair(u"Docto complementar:"_s, 35, u"RG"_s, r, t, w));
    // w + 78 is 154, the right edge of the second column, which keeps a long name clear of the
    // photo at 160.
    linha(pair(u"Nome:"_s, 22, u"NOME"_s, l, t, w + 78));
    linha(pair(u"Empresa:"_s, 22, u"EMPRESA"_s, l, t, w + 78));
    linha(pair(u"Telefone:"_s, 22, u"TELEFONE"_s, l, t, w), pair(u"Tipo:"_s, 35, u"TIPO_TEXTO"_s, r, t, w));
    linha(pair(u"Pessoa visitada:"_s, 30, u"VISITADO"_s, l, t, w),
          pair(u"Local (código):"_s, 35, u"ID_LOCAL_VISITADO"_s, r, t, w));
    linha(pair(u"Data limite de integração:"_s, 45, u"VECTO_INTEGRACAO"_s, l, t, w),
          pair(u"Endereço da foto:"_s, 35, u"URL_FOTO"_s, r, t, w));
    linha(pair(u"Documento anexo:"_s, 30, u"DOCTO"_s, l, t, w));
    v.append(label(u"Observações:"_s, l, t, 40));
    t += lineMm + 0.6;
    // qryTitular cuts the remarks into pieces of 90 characters: a text of 200 fills two lines and
    // puts 20 characters on the third. The lines start at 41 mm, where the photo ends, so they can
    // take the full width.
    for (const QString &parte : {u"OBS_1"_s, u"OBS_2"_s, u"OBS_3"_s}) {
        v.append(field(parte, l, t, 196));
        t += lineMm;
    }
    v.append(Report::picture(u"FOTO"_s, 160, 1, 34, 40));
    // The band must hold the photo too, which reaches 41 mm. With the present rows the text ends
    // at 54.2 and wins, giving a band of 57.2 mm; the minimum counts once rows are taken out.
    t = qMax(t, 43.0);
    v.append(rule(t + 1));
    visitante.detail = {t + 3, v};
    visitante.empty = {7, {label(u"Nenhum cadastro de visitante com este documento."_s, 0, 1, 196)}};

    // Every visit, every column.
    Report::Section visitas;
    visitas.title = {8, {label(u"Visitas, da mais recente à mais antiga"_s, 0, 1, 150, 11)}};
    Linhas d;
    // With a plate the badge's state gives up 2 mm and ends at 166, so that the plate fits from
    // 168 to 196.
    QList<QList<Element>> primeira{
        pair(u"Data:"_s, 10, u"DATA_VISITA"_s, 0, d.t, 32), pair(u"Hora:"_s, 10, u"HORA_VISITA"_s, 34, d.t, 28),
        pair(u"Saída:"_s, 11, u"HORA_SAIDA"_s, 64, d.t, 30), pair(u"Crachá:"_s, 13, u"CRACHA"_s, 96, d.t, 30),
        pair(u"Situação:"_s, 16, u"SITUACAO_CRACHA"_s, 128, d.t, comPlaca ? 38 : 40)};
    // The car the person came in, where the database keeps plates.
    if (comPlaca)
        primeira.append(pair(u"Placa:"_s, 11, u"PLACA"_s, 168, d.t, 28));
    d.add(primeira);
    d.add({pair(u"Local:"_s, 11, u"ID_LOCAL_VISITADO"_s, 0, d.t, 33), {field(u"LOCALIDADE"_s, 34, d.t, 60)},
           pair(u"Portaria:"_s, 16, u"PORTARIA"_s, 96, d.t, 100)});
    d.add({pair(u"Pessoa visitada:"_s, 28, u"VISITADO"_s, 0, d.t, 94),
           pair(u"Liberado por:"_s, 23, u"LIBERADO_POR"_s, 96, d.t, 100)});
    d.add({pair(u"Documento:"_s, 20, u"CPF"_s, 0, d.t, 60), pair(u"Observações:"_s, 23, u"OBS_1"_s, 62, d.t, 134)});
    // The second piece of the remarks goes under the first one's value, not under its caption: 62
    // + 23 = 85, and 134 - 23 = 111 wide. It is placed without add, so the closing rule follows
    // without the 0.4 mm gap.
    d.elementos.append(field(u"OBS_2"_s, 85, d.t, 111));
    d.t += lineMm;
    d.elementos.append(rule(d.t));
    // Four rows of 4.8 mm from 1 put OBS_2 at 20.2 and the rule at 24.6, so a visit takes 26.1 mm.
    visitas.detail = {d.t + 1.5, d.elementos};
    visitas.empty = {7, {label(u"Nenhuma visita com este documento."_s, 0, 1, 196)}};

    layout.sections = {visitante, visitas};
    if (comLiberacoes) {
        // Every request that a host let the person in: when, where, whom,
        // the answer, and the person as the desk described them.
        Report::Section liberacoes;
        liberacoes.title = {8, {label(u"Pedidos de liberação, do mais recente ao mais antigo"_s, 0, 1, 150, 11)}};
        Linhas p;
        p.add({pair(u"Pedido em:"_s, 19, u"PEDIDO_EM"_s, 0, p.t, 62),
               pair(u"Situação:"_s, 16, u"SITUACAO"_s, 64, p.t, 40),
               pair(u"Respondido em:"_s, 26, u"RESPONDIDO_EM"_s, 106, p.t, 90)});
        p.add({pair(u"Portaria:"_s, 16, u"PORTARIA"_s, 0, p.t, 62),
               pair(u"Anfitrião:"_s, 18, u"ANFITRIAO"_s, 64, p.t, 70),
               pair(u"Local:"_s, 11, u"LOCALIDADE"_s, 136, p.t, 60)});
        p.add({pair(u"Nome:"_s, 11, u"NOME"_s, 0, p.t, 94), pair(u"Documento:"_s, 20, u"CPF"_s, 96, p.t, 100)});
        p.elementos += pair(u"Empresa:"_s, 16, u"EMPRESA"_s, 0, p.t, 196);
        p.t += lineMm;
        p.elementos.append(rule(p.t));
        liberacoes.detail = {p.t + 1.5, p.elementos};
        liberacoes.empty = {7, {label(u"Nenhum pedido de liberação com este documento."_s, 0, 1, 196)}};
        layout.sections.append(liberacoes);
    }
    if (!comConvites)
        return layout;

    // Every invitation of the document, as the host announced it.
    Report::Section convites;
    convites.title = {8, {label(u"Convites, do mais recente ao mais antigo"_s, 0, 1, 150, 11)}};
    Linhas c;
    c.add({pair(u"Convidado:"_s, 19, u"NOME"_s, 0, c.t, 94), pair(u"Documento:"_s, 20, u"CPF"_s, 96, c.t, 60),
           pair(u"Situação:"_s, 16, u"SITUACAO"_s, 158, c.t, 38)});
    c.add({pair(u"De:"_s, 7, u"DATA_INICIO"_s, 0, c.t, 30), pair(u"a:"_s, 5, u"DATA_FIM"_s, 31, c.t, 28),
           pair(u"Horário:"_s, 14, u"HORARIO"_s, 62, c.t, 40), pair(u"Dias:"_s, 10, u"DIAS"_s, 104, c.t, 60),
           pair(u"Entradas:"_s, 16, u"ENTRADAS"_s, 158, c.t, 38)});
    c.add({pair(u"Anfitrião:"_s, 18, u"ANFITRIAO"_s, 0, c.t, 94), pair(u"Local:"_s, 11, u"LOCALIDADE"_s, 96, c.t, 100)});
    c.add({pair(u"Registrado em:"_s, 25, u"CRIADO_EM"_s, 0, c.t, 70), pair(u"por:"_s, 8, u"CRIADO_POR"_s, 72, c.t, 60)});
    // This row pushes the remarks and the rule down by 4.8 mm, and the band grows with them, from
    // 26.1 to 30.9 mm.
    if (comEmails)
        c.add({pair(u"E-mail:"_s, 13, u"EMAIL"_s, 0, c.t, 196)});
    c.elementos += pair(u"Observações:"_s, 23, u"OBS"_s, 0, c.t, 196);
    c.t += lineMm;
    c.elementos.append(rule(c.t));
    convites.detail = {c.t + 1.5, c.elementos};
    convites.empty = {7, {label(u"Nenhum convite com este documento."_s, 0, 1, 196)}};
    layout.sections.append(convites);
    if (!comEmails)
        return layout;

    // Every e-mail of those invitations: to whom, what, when and how it went.
    Report::Section avisos;
    avisos.title = {8, {label(u"E-mails, do mais recente ao mais antigo"_s, 0, 1, 150, 11)}};
    Linhas e;
    e.add({pair(u"Tipo:"_s, 10, u"TIPO"_s, 0, e.t, 40), pair(u"Situação:"_s, 16, u"SITUACAO"_s, 40, e.t, 40),
           pair(u"Criado em:"_s, 18, u"CRIADO_EM"_s, 80, e.t, 56),
           pair(u"Enviado em:"_s, 20, u"ENVIADO_EM"_s, 138, e.t, 58)});
    e.add({pair(u"Para:"_s, 10, u"DESTINO"_s, 0, e.t, 196)});
    e.elementos += pair(u"Assunto:"_s, 15, u"ASSUNTO"_s, 0, e.t, 196);
    e.t += lineMm;
    e.elementos.append(rule(e.t));
    avisos.detail = {e.t + 1.5, e.elementos};
    avisos.empty = {7, {label(u"Nenhum e-mail com este documento."_s, 0, 1, 196)}};
    layout.sections.append(avisos);
    return layout;
}

void gravaPdf(const QString &path, FDQuery *titular, FDQuery *visitas, FDQuery *convites, FDQuery *avisos,
              FDQuery *liberacoes, const QDateTime &emitidoEm)
{
    // A file left from an earlier run would otherwise pass the size check below even if nothing
    // was written.
    QFile::remove(path);
    QList<FDQuery *> datasets{titular, visitas};
    if (liberacoes)
        datasets.append(liberacoes);
    if (convites)
        datasets.append(convites);
    // The e-mails are those of the invitations, so avisos is left out when convites is null; the
    // same test sets comEmails, which keeps datasets and sections in step.
    if (convites && avisos)
        datasets.append(avisos);
    // The plate is looked up in the dataset itself, since setVisitasTitularColumns puts PLACA in
    // the query or leaves it out.
    Report::Renderer renderer(layout(emitidoEm, convites != nullptr, convites && avisos, liberacoes != nullptr,
                                     visitas->fieldIndex(u"PLACA"_s) >= 0),
                              datasets);
    renderer.renderToPdf(path);
    // QFileInfo also gives size 0 for a missing file, so one test covers a file never created and
    // an empty one.
    if (QFileInfo(path).size() <= 0)
        throw std::runtime_error(u"Não foi possível gravar o arquivo %1"_s.arg(path).toStdString());
}

} // namespace RelatorioTitular
