// The pictures of the manuals, taken from the programs' own windows on a
// demonstration station. scripts/make-manual copies this program into the
// station's folder, beside its Conexao.ini (which names an embedded database
// made with db/create-database --demo and the demonstration camera), and
// runs it three times, offscreen:
//
//   manual_screenshots visitas FOLDER   the desk registers the visitors and
//                                       their visits through its main window
//   manual_screenshots util FOLDER      the utility: places, network,
//                                       a restricted document, privacy
//   manual_screenshots desk FOLDER      the desk's windows, reports and
//                                       message boxes
//
// Every step is done as a person would, with keys and clicks on the windows
// the programs build; a message box the step does not expect, or a window
// that never comes, ends the run with an error. Each picture is the
// window's own drawing (QWidget::grab), saved as FOLDER/NAME.png.
#include "data/FDConnection.h"
#include "data/Invitations.h"
#include "data/U_DM.h"
#include "desk/DeskStartup.h"
#include "desk/badges/uFormCrachasAbertos.h"
#include "desk/badges/uFormLocalizaPorNome.h"
#include "desk/devices/CaptureFormatDialog.h"
#include "desk/invitations/uFormConvite.h"
#include "desk/invitations/uFormEsperados.h"
#include "ui/PictureBox.h"
#include "desk/reports/ReportPreview.h"
#include "desk/reports/uFormRelatorios.h"
#include "desk/uFormPrincipal.h"
#include "ui/Jpeg.h"
#include "util/uAnfitrioes.h"
#include "util/uDM.h"
#include "util/uPrincipal.h"
#include "util/uPrivacidade.h"
#include "util/uRestricoes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTableView>
#include <QTimer>
#include <QtTest>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <set>

using namespace Qt::StringLiterals;

namespace {

QString g_folder;

[[noreturn]] void fail(const QString &why)
{
    std::fprintf(stderr, "manual_screenshots: %s\n", qPrintable(why));
    std::fflush(stderr);
    // Modal windows may be open on the stack: nothing is unwound.
    std::_Exit(1);
}

void say(const QString &line)
{
    std::fprintf(stdout, "manual_screenshots: %s\n", qPrintable(line));
    std::fflush(stdout);
}

// A picture with so few colours is a window that did not paint.
void checkPainted(const QImage &image, const QString &name)
{
    std::set<QRgb> colours;
    for (int y = 0; y < image.height() && colours.size() < 64; y += 3)
        for (int x = 0; x < image.width() && colours.size() < 64; x += 3)
            colours.insert(image.pixel(x, y));
    if (image.isNull() || colours.size() < 16)
        fail(u"%1 has %2 colours: the window did not paint"_s.arg(name).arg(colours.size()));
}

void save(QWidget *window, const QString &name)
{
    // Whatever the window still has to lay out or paint is done first.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    const QImage image = window->grab().toImage();
    checkPainted(image, name);
    const QString path = g_folder + u'/' + name + u".png"_s;
    if (!image.save(path, "PNG"))
        fail(u"cannot write "_s + path);
    say(u"%1.png %2 x %3"_s.arg(name).arg(image.width()).arg(image.height()));
}

// Lets the windows work for a while: frames arrive, lists are read.
void pause(int ms)
{
    QTest::qWait(ms);
}

// Runs `trigger`, which opens a modal window of class W, and runs `inside`
// on that window once it is up; `inside` closes it. A timer of its own
// watches for the window, so that `inside` may open further modal windows
// the same way.
template <typename W>
void withModal(const QString &what, const std::function<void()> &trigger, const std::function<void(W *)> &inside)
{
    bool ran = false;
    auto *watch = new QTimer;
    QObject::connect(watch, &QTimer::timeout, watch, [&ran, watch, inside] {
        auto *window = qobject_cast<W *>(QApplication::activeModalWidget());
        if (!window || !window->isVisible())
            return;
        watch->stop();
        ran = true;
        inside(window);
    });
    watch->start(20);
    trigger();
    delete watch;
    if (!ran)
        fail(what + u": the window never opened"_s);
}

// A message box the step expects: its text is checked, it may be pictured,
// and it is answered with the button given.
void expectBox(const QString &what, const std::function<void()> &trigger, const QString &text,
               const QString &picture = QString(), QMessageBox::StandardButton answer = QMessageBox::Ok)
{
    withModal<QMessageBox>(what, trigger, [&](QMessageBox *box) {
        if (box->text() != text)
            fail(u"%1: the box says \"%2\" instead of \"%3\""_s.arg(what, box->text(), text));
        if (!picture.isEmpty())
            save(box, picture);
        QAbstractButton *button = box->button(answer);
        if (!button)
            fail(what + u": the box has no such button"_s);
        button->click();
    });
}

// Chooses a file in the file dialog `trigger` opens, typed into its name box.
void chooseFile(const QString &what, const std::function<void()> &trigger, const QString &path)
{
    withModal<QFileDialog>(what, trigger, [&](QFileDialog *dialog) {
        auto *name = dialog->findChild<QLineEdit *>(u"fileNameEdit"_s);
        if (!name)
            fail(what + u": the file dialog has no name box"_s);
        name->setText(path);
        dialog->QDialog::done(QDialog::Accepted);
    });
}

// Ends the run when a box nobody expects stays up, and when the whole run
// takes far longer than it should.
void startWatchdog()
{
    auto *timer = new QTimer(qApp);
    auto *started = new QElapsedTimer;
    started->start();
    auto *since = new QElapsedTimer;
    auto *last = new QPointer<QWidget>;
    QObject::connect(timer, &QTimer::timeout, [started, since, last] {
        if (started->hasExpired(300000))
            fail(u"the run took more than 5 minutes"_s);
        QWidget *modal = QApplication::activeModalWidget();
        if (modal != last->data()) {
            *last = modal;
            since->start();
            return;
        }
        if (modal && since->hasExpired(15000)) {
            const auto *box = qobject_cast<QMessageBox *>(modal);
            fail(u"a window nobody expected stays open: %1 \"%2\""_s.arg(
                QString::fromLatin1(modal->metaObject()->className()), box ? box->text() : modal->windowTitle()));
        }
    });
    timer->start(250);
}

void typeInto(QWidget *field, const QString &text)
{
    field->setFocus(Qt::OtherFocusReason);
    if (auto *line = qobject_cast<QLineEdit *>(field))
        line->clear();
    else if (auto *memo = qobject_cast<QPlainTextEdit *>(field))
        memo->clear();
    // Letters beyond ASCII go as the text of their key, as a keyboard
    // with accents sends them.
    for (const QChar c : text) {
        if (c.unicode() < 128)
            QTest::keyClick(field, c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, field, Qt::Key(c.toUpper().unicode()), QString(c), Qt::NoModifier);
    }
}

void clickRow(QTableView *grid, int row, bool twice = false)
{
    const QModelIndex index = grid->model()->index(row, 1);
    if (!index.isValid())
        fail(u"%1 has no row %2"_s.arg(grid->objectName()).arg(row));
    grid->scrollTo(index);
    const QPoint at = grid->visualRect(index).center();
    if (twice)
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
    else
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
}

int rowWith(QTableView *grid, int column, const QString &text)
{
    for (int row = 0; row < grid->model()->rowCount(); ++row)
        if (grid->model()->index(row, column).data().toString() == text)
            return row;
    fail(u"%1 has no row with %2"_s.arg(grid->objectName(), text));
}

// A drawn portrait for a visitor: a silhouette on a coloured ground, in the
// camera's 320 x 240.
QByteArray portrait(QColor ground, QColor clothes)
{
    QImage image(320, 240, QImage::Format_RGB32);
    image.fill(ground);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient light(0, 0, 0, 240);
    light.setColorAt(0, ground.lighter(125));
    light.setColorAt(1, ground.darker(115));
    p.fillRect(image.rect(), light);
    p.setPen(Qt::NoPen);
    p.setBrush(clothes);
    QPainterPath body;
    body.addRoundedRect(QRectF(85, 165, 150, 110), 60, 60);
    p.drawPath(body);
    p.setBrush(QColor(224, 172, 105));
    p.drawRect(QRectF(147, 135, 26, 36));
    p.drawEllipse(QRectF(117, 52, 86, 100));
    p.setBrush(QColor(70, 45, 30));
    p.drawChord(QRectF(113, 44, 94, 70), 0, 180 * 16);
    p.end();
    return Jpeg::encode(image);
}

// ---------------------------------------------------------------------------
// The desk

struct Visitante
{
    QString documento, nome, empresa, telefone, rg, local, visitar, liberador, cracha, obs;
    int tipo;           // 0 Visitante, 1 Prestador(a), 2 Morador(a)
    QString vencimento; // Prestador(a) and Morador(a): dd/MM/yyyy
    QColor fundo, roupa;
};

QString deadlineFromToday(int days)
{
    return QDate::currentDate().addDays(days).toString(u"dd/MM/yyyy"_s);
}

QList<Visitante> visitantes()
{
    return {
        {u"123.456.789-09"_s, u"MARIA APARECIDA DOS SANTOS"_s, u"CONSTRUTORA HORIZONTE LTDA"_s, u"(11) 98765-4321"_s,
         u"12.345.678-9"_s, u"BLOCO A - APARTAMENTOS"_s, u"SR. ROBERTO - AP 102"_s, u"PORTEIRO JOÃO"_s, u"12"_s,
         u"Entrega de projeto."_s, 0, QString(), QColor(120, 160, 200), QColor(160, 40, 60)},
        {u"987.654.321-00"_s, u"JOSÉ CARLOS PEREIRA"_s, u"ELÉTRICA PEREIRA SERVIÇOS"_s, u"(11) 3456-7890"_s,
         u"23.456.789-0"_s, u"MANUTENÇÃO"_s, u"SÍNDICO"_s, u"ZELADOR MÁRIO"_s, u"7"_s,
         u"Troca do quadro de luz do bloco B."_s, 1, deadlineFromToday(-20), QColor(150, 190, 150),
         QColor(40, 70, 140)},
        {u"456.789.123-45"_s, u"ANA BEATRIZ SILVA SOUZA"_s, QString(), u"(11) 99876-5432"_s, u"34.567.890-1"_s,
         u"SALÃO DE FESTAS"_s, u"ADMINISTRAÇÃO"_s, u"PORTEIRO JOÃO"_s, QString(), u"Moradora do AP 304."_s, 2,
         deadlineFromToday(365), QColor(210, 180, 140), QColor(40, 120, 90)},
        {u"321.654.987-11"_s, u"PAULO ROBERTO SILVEIRA"_s, u"TRANSPORTES RÁPIDO SUL"_s, u"(11) 2233-4455"_s,
         u"45.678.901-2"_s, u"ADMINISTRAÇÃO"_s, u"SRA. HELENA"_s, u"PORTEIRO JOÃO"_s, u"21"_s, QString(), 0,
         QString(), QColor(180, 170, 210), QColor(90, 90, 90)},
        {u"852.963.741-22"_s, u"FERNANDA SILVA COSTA"_s, u"CLÍNICA BEM-ESTAR"_s, u"(11) 97777-1212"_s,
         u"56.789.012-3"_s, u"BLOCO B - APARTAMENTOS"_s, u"DONA LÚCIA - AP 21"_s, u"PORTEIRO JOÃO"_s, QString(),
         u"Cuidadora."_s, 0, QString(), QColor(230, 200, 120), QColor(200, 90, 40)},
        {u"741.852.963-00"_s, u"CARLOS EDUARDO DA SILVA LIMA"_s, u"AUTÔNOMO"_s, u"(11) 95555-0000"_s,
         u"67.890.123-4"_s, u"BLOCO A - APARTAMENTOS"_s, u"SR. ROBERTO - AP 102"_s, u"PORTEIRO JOÃO"_s, u"30"_s,
         QString(), 0, QString(), QColor(170, 200, 210), QColor(30, 30, 30)},
    };
}

// The reason the utility records for the restricted visitor.
const QString g_motivo = u"Proibida a entrada por ordem da administração."_s;
const QString g_restrito = u"741.852.963-00"_s;

QString semPontuacao(QString documento)
{
    return documento.remove(u'.').remove(u'-').remove(u'/').remove(u',');
}

void chooseFrom(QComboBox *box, const QString &text)
{
    const int index = box->findText(text);
    if (index < 0)
        fail(u"%1 offers no \"%2\""_s.arg(box->objectName(), text));
    box->setFocus(Qt::OtherFocusReason);
    box->setCurrentIndex(index);
}

void startCamera(TFormPrincipal *form)
{
    if (!form->btnStart->isEnabled())
        fail(u"no camera to start"_s);
    form->btnStart->click();
    if (!form->btnStop->isEnabled())
        fail(u"the camera did not start"_s);
    pause(600);   // frames of the moving test picture
}

// The form filled for a visitor not yet on file, as the receptionist fills it.
void fillNewVisitor(TFormPrincipal *form, const Visitante &v)
{
    typeInto(form->txtNome, v.nome);
    typeInto(form->txtEmpresa, v.empresa);
    typeInto(form->txtTelefone, v.telefone);
    typeInto(form->txtDoctoComplementar, v.rg);
    chooseFrom(form->DBLookupComboBox_Localidades, v.local);
    typeInto(form->txtPessoaVisitar, v.visitar);
    typeInto(form->txtLiberadorPor, v.liberador);
    typeInto(form->txtCracha, v.cracha);
    typeInto(form->txtObs, v.obs);
    // On the round mark: a click beside the label misses the button.
    QAbstractButton *tipo = form->rgTipo->buttons().at(v.tipo);
    QTest::mouseClick(tipo, Qt::LeftButton, {}, QPoint(8, tipo->height() / 2));
    if (form->rgTipo->itemIndex() != v.tipo)
        fail(u"the type %1 was not chosen"_s.arg(v.tipo));
    if (!v.vencimento.isEmpty()) {
        if (!form->mskVectoIntegracao->isVisible())
            fail(u"the integration deadline is not shown"_s);
        form->mskVectoIntegracao->setFocus(Qt::OtherFocusReason);
        form->mskVectoIntegracao->selectAll();
        QTest::keyClicks(form->mskVectoIntegracao, QString(v.vencimento).remove(u'/'));
    }
}

void lookUpNew(TFormPrincipal *form, const QString &documento, const QString &picture = QString())
{
    typeInto(form->txtDocto, documento);
    expectBox(u"looking up "_s + documento, [form] { form->btnLocalizar->click(); },
              u"Visitante não encontrado com esse Documento.\n Cadastro como um novo Visitante."_s, picture);
}

void record(TFormPrincipal *form, const QString &picture = QString())
{
    expectBox(u"recording the visit"_s, [form] { form->btnGravar->click(); }, u"Visita Registrado com sucesso !!!"_s,
              picture);
    if (!form->txtDocto->text().isEmpty())
        fail(u"the form was not cleared after recording"_s);
}

// Every visitor comes in once, registered at the desk, each with a photo
// loaded from a file by a double click on the camera's picture.
void registraVisitas(TFormPrincipal *form)
{
    const QString fotos = g_folder + u"/fotos"_s;
    QDir().mkpath(fotos);
    for (const Visitante &v : visitantes()) {
        lookUpNew(form, v.documento);
        fillNewVisitor(form, v);
        const QString file = fotos + u'/' + semPontuacao(v.documento) + u".jpg"_s;
        QFile jpeg(file);
        if (!jpeg.open(QIODevice::WriteOnly) || jpeg.write(portrait(v.fundo, v.roupa)) < 0)
            fail(u"cannot write "_s + file);
        jpeg.close();
        chooseFile(u"the photo of "_s + v.nome, [form] { QTest::mouseDClick(form->imgWebCam, Qt::LeftButton); },
                   file);
        if (form->imgFotoCapturada->picture().isEmpty())
            fail(u"the photo was not loaded"_s);
        record(form);
    }
    QDir(fotos).removeRecursively();

    // The visitor restricted later has gone out: the badge came back.
    withModal<TFormCrachasAbertos>(u"open badges"_s, [form] { form->btnBaixa->click(); },
                                   [](TFormCrachasAbertos *w) {
                                       clickRow(w->DBGrid1, rowWith(w->DBGrid1, 0, u"30"_s));
                                       expectBox(u"check-in of badge 30"_s, [w] { w->BitBtn1->click(); },
                                                 u"Confirma o Retorno do Cracha ?"_s, QString(), QMessageBox::Yes);
                                       w->close();
                                   });
}

void previewPicture(const QString &name, ReportPreview *preview)
{
    pause(300);
    save(preview, name);
    preview->accept();
}

void deskPictures(TFormPrincipal *form)
{
    save(form, u"principal"_s);

    // A visitor on file: the form fills itself with the stored data and photo.
    typeInto(form->txtDocto, u"123.456.789-09"_s);
    form->btnLocalizar->click();
    if (form->txtNome->text() != u"MARIA APARECIDA DOS SANTOS"_s)
        fail(u"the lookup did not fill the form"_s);
    save(form, u"principal-visitante-cadastrado"_s);

    // A badge still out cannot be handed out again.
    typeInto(form->txtCracha, u"12"_s);
    expectBox(u"badge in use"_s, [form] { form->btnGravar->click(); },
              u"ATENÇÃO - Número de Crachá já cadastrado.!!!"_s, u"msg-cracha-em-uso"_s);
    form->LimpaDados();

    // A service provider whose integration deadline has passed.
    typeInto(form->txtDocto, u"987.654.321-00"_s);
    expectBox(u"expired deadline"_s, [form] { form->btnLocalizar->click(); },
              u"Prestador de Serviço com Data de Integração vencida.\n"
              u"Compareça ao Cadastramento para regularização do seu Cadastro !!!"_s,
              u"msg-integracao-vencida"_s);
    save(form, u"principal-prestador"_s);
    form->LimpaDados();

    // The restricted visitor: warned at the lookup, refused at the recording.
    typeInto(form->txtDocto, g_restrito);
    expectBox(u"restricted visitor"_s, [form] { form->btnLocalizar->click(); },
              u"ATENÇÃO - Visitante com restrição de acesso:\n"_s + g_motivo, u"msg-restricao"_s);
    expectBox(u"restricted visit"_s, [form] { form->btnGravar->click(); },
              u"ACESSO RESTRITO - "_s + g_motivo + u"\nVisita não registrada."_s, u"msg-acesso-restrito"_s);
    form->LimpaDados();

    // A new visitor: the box, the form filled, the photo from the camera
    // (whose box takes the size of the camera's picture from then on).
    const Visitante novo{u"159.753.486-20"_s, u"RAFAEL MENDES OLIVEIRA"_s, u"DISTRIBUIDORA BOA ENTREGA"_s,
                         u"(11) 94444-3333"_s, u"78.901.234-5"_s, u"BLOCO B - APARTAMENTOS"_s,
                         u"SRA. CLARA - AP 45"_s, u"PORTEIRO JOÃO"_s, u"15"_s, u"Entrega de móveis."_s, 0,
                         QString(), {}, {}};
    lookUpNew(form, novo.documento, u"msg-visitante-nao-encontrado"_s);
    fillNewVisitor(form, novo);
    form->btnCaptura->click();
    if (form->imgFotoCapturada->picture().isEmpty())
        fail(u"Captura Foto took no picture"_s);
    save(form, u"principal-novo-visitante"_s);
    record(form, u"msg-visita-registrada"_s);

    // The camera's capture formats.
    withModal<CaptureFormatDialog>(u"camera properties"_s, [form] { form->btnPropriedades->click(); },
                                   [](CaptureFormatDialog *d) {
                                       save(d, u"propriedades-camera"_s);
                                       d->reject();
                                   });
    pause(300);

    // The search by name, with the restricted visitor in red.
    withModal<TForm_LocalizaPorNome>(u"search by name"_s, [form] { form->btnLocalizaNome->click(); },
                                     [](TForm_LocalizaPorNome *w) {
                                         typeInto(w->Localiza, u"SILVA"_s);
                                         w->btProcurar->click();
                                         pause(200);
                                         clickRow(w->DBGrid1, rowWith(w->DBGrid1, 1, u"ANA BEATRIZ SILVA SOUZA"_s));
                                         save(w, u"localiza-por-nome"_s);
                                         w->close();
                                     });

    // The open badges: one picked, one checked in, the list of who is inside.
    withModal<TFormCrachasAbertos>(
        u"open badges"_s, [form] { form->btnBaixa->click(); }, [](TFormCrachasAbertos *w) {
            clickRow(w->DBGrid1, rowWith(w->DBGrid1, 0, u"21"_s));
            expectBox(u"check-in of badge 21"_s, [w] { w->BitBtn1->click(); }, u"Confirma o Retorno do Cracha ?"_s,
                      u"msg-confirma-retorno"_s, QMessageBox::Yes);
            clickRow(w->DBGrid1, rowWith(w->DBGrid1, 0, u"12"_s));
            save(w, u"crachas-abertos"_s);
            withModal<ReportPreview>(u"people inside"_s, [w] { w->btnImpressao->click(); },
                                     [](ReportPreview *p) { previewPicture(u"pessoas-no-local"_s, p); });
            w->close();
        });

    // The reports of a period.
    withModal<TForm_Relatorios>(u"reports"_s, [form] { form->btnRelatorios->click(); }, [](TForm_Relatorios *w) {
        save(w, u"relatorios"_s);
        withModal<ReportPreview>(u"visits of the period"_s, [w] { w->btImprimir->click(); },
                                 [](ReportPreview *p) { previewPicture(u"relatorio-periodo"_s, p); });
        w->close();
    });

    // One visitor's history.
    typeInto(form->txtDocto, u"12345678909"_s);
    withModal<ReportPreview>(u"visitor's history"_s, [form] { form->btnFichaVisitas->click(); },
                             [](ReportPreview *p) { previewPicture(u"ficha-de-visitas"_s, p); });
}

// The expected visitors of the day, and an invitation a host phones in.
void invitationPictures(TFormPrincipal *form)
{
    // Announced earlier, by the hosts the utility's run added.
    const QList<Invitations::Host> hosts = Invitations::activeHosts(*DM->FDConn);
    if (hosts.size() < 2)
        fail(u"the utility's run left fewer than two hosts"_s);
    const QDate today = QDate::currentDate();
    struct Guest
    {
        int host;
        QString name, document;
        QTime from, to;
        int entries;
    };
    for (const Guest &g : {Guest{0, u"RAFAEL NOGUEIRA"_s, u"31415926590"_s, {}, {}, 1},
                           Guest{1, u"ELETRICISTA DA OBRA"_s, QString(), QTime(8, 0), QTime(12, 0), 0},
                           Guest{0, u"CAMILA DUARTE"_s, u"27182818205"_s, QTime(19, 0), QTime(23, 59), 2}}) {
        Invitations::Invitation i;
        i.hostId = hosts.at(g.host).id;
        i.guest = g.name;
        i.document = g.document;
        i.first = today;
        i.last = today.addDays(g.entries == 0 ? 4 : 0);
        i.from = g.from;
        i.to = g.to;
        i.entries = g.entries;
        Invitations::create(*DM->FDConn, i, u"PORTARIA PRINCIPAL"_s);
    }

    withModal<TFormEsperados>(u"expected visitors"_s, [form] { form->btnEsperados->click(); }, [](TFormEsperados *w) {
        pause(300);
        withModal<TFormConvite>(u"new invitation"_s, [w] { w->btnNovoConvite->click(); }, [](TFormConvite *c) {
            chooseFrom(c->cboAnfitriao, u"SRA. CLARA - BLOCO A - APARTAMENTOS"_s);
            typeInto(c->txtNomeConvidado, u"Otávio Reis"_s);
            typeInto(c->txtDoctoConvidado, u"161.803.398-05"_s);
            c->chkDiaTodo->click();
            c->tmInicio->setTime(QTime(14, 0));
            c->tmFim->setTime(QTime(23, 59));
            typeInto(c->txtObsConvite, u"Entrega de móveis"_s);
            save(c, u"novo-convite"_s);
            withModal<QMessageBox>(u"invitation stored"_s, [c] { c->btnSalvarConvite->click(); }, [](QMessageBox *box) {
                if (!box->text().startsWith(u"Convite registrado.\nCódigo: "_s))
                    fail(u"new invitation: the box says \"%1\""_s.arg(box->text()));
                box->button(QMessageBox::Ok)->click();
            });
        });
        pause(200);
        clickRow(w->gridEsperados, 1);
        save(w, u"esperados"_s);
        w->btnFecharEsperados->click();
    });
}

int runDesk(QApplication &app, bool pictures)
{
    DeskStartup::initialise(app);
    DeskStartup::createDataModuleAndWindow();
    if (DM->startupFailed())
        fail(u"the desk did not connect to its database"_s);
    FormPrincipal->showMaximized();
    if (!QTest::qWaitForWindowExposed(FormPrincipal) || !QTest::qWaitFor([] { return FormPrincipal->Activated; }))
        fail(u"the desk's window did not come up"_s);
    startCamera(FormPrincipal);
    if (pictures) {
        deskPictures(FormPrincipal);
        if (DM->FDConn->features().invitations())
            invitationPictures(FormPrincipal);
    }
    else
        registraVisitas(FormPrincipal);
    FormPrincipal->btnStop->click();
    DeskStartup::finalise();
    return 0;
}

// ---------------------------------------------------------------------------
// The utility

int runUtil()
{
    QApplication::setApplicationName(u"Util"_s);
    Util::DM = new Util::UtilDataModule;
    if (Util::DM->startupFailed())
        fail(u"the utility did not connect to its database"_s);
    auto *form = new TForm_Principal;
    form->show();
    if (!QTest::qWaitForWindowExposed(form))
        fail(u"the utility's window did not come up"_s);
    pause(200);
    save(form, u"util-localidades"_s);

    form->PageControl1->setCurrentWidget(form->TabRede);
    save(form, u"util-rede"_s);

    auto *restricoes = form->findChild<TFrameRestricoes *>();
    form->PageControl1->setCurrentWidget(restricoes);
    pause(200);
    typeInto(restricoes->txtDoctoRestricao, g_restrito);
    typeInto(restricoes->txtMotivo, g_motivo);
    expectBox(u"adding the restriction"_s, [restricoes] { restricoes->btnIncluirRestricao->click(); },
              u"Restrição incluída."_s);
    save(form, u"util-restricoes"_s);

    auto *anfitrioes = form->findChild<TFrameAnfitrioes *>();
    form->PageControl1->setCurrentWidget(anfitrioes);
    pause(200);
    for (const auto &[nome, local] : {std::pair{u"SRA. CLARA"_s, u"BLOCO A - APARTAMENTOS"_s},
                                      std::pair{u"SR. MENDES"_s, u"MANUTENÇÃO"_s},
                                      std::pair{u"DR. PAULO"_s, u"ADMINISTRAÇÃO"_s}}) {
        typeInto(anfitrioes->txtNomeAnfitriao, nome);
        chooseFrom(anfitrioes->cboLocalAnfitriao, local);
        expectBox(u"adding a host"_s, [anfitrioes] { anfitrioes->btnIncluirAnfitriao->click(); },
                  u"Anfitrião incluído."_s);
    }
    save(form, u"util-anfitrioes"_s);

    auto *privacidade = form->findChild<TFramePrivacidade *>();
    form->PageControl1->setCurrentWidget(privacidade);
    pause(200);
    typeInto(privacidade->txtTitular, u"123.456.789-09"_s);
    privacidade->btnLocalizarTitular->click();
    const QString pdf = g_folder + u"/dados-do-titular.pdf"_s;
    expectBox(
        u"exporting a person's data"_s,
        [&] { chooseFile(u"the export's file"_s, [privacidade] { privacidade->btnExportarTitular->click(); }, pdf); },
        u"Dados exportados para %1."_s.arg(pdf));
    QFile::remove(pdf);
    save(form, u"util-privacidade"_s);

    form->close();
    delete form;
    delete Util::DM;
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    // The offscreen platform says this of every window it sizes.
    static const QtMessageHandler standard = qInstallMessageHandler(nullptr);
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &context, const QString &text) {
        if (!text.startsWith(u"This plugin does not support propagateSizeHints"_s))
            standard(type, context, text);
    });
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    const QStringList modes{u"visitas"_s, u"util"_s, u"desk"_s};
    if (args.size() != 3 || !modes.contains(args.at(1))) {
        std::fprintf(stderr, "usage: manual_screenshots visitas|util|desk FOLDER\n");
        return 2;
    }
    g_folder = QDir(args.at(2)).absolutePath();
    if (!QDir().mkpath(g_folder))
        fail(u"cannot make "_s + g_folder);
    startWatchdog();
    if (args.at(1) == u"util"_s)
        return runUtil();
    return runDesk(app, args.at(1) == u"desk"_s);
}
