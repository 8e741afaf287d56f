// Lookup and registration on the large database (1,000,000 visitors,
// 5,000,000 visits), through the main window and, for comparison, the same
// statements sent straight through the Firebird driver.
//
//   bench/generate-large-database build/bench/large/QUELMORAS.FDB
//   QT_QPA_PLATFORM=offscreen build/bench/bench_desk/bench_desk build/bench/large/QUELMORAS.FDB
//
// Lookup: from the departure from the document box (the same press of the
// lookup button) to the filled form with its 640 x 480 photo painted.
// Registration: the press of "Gravar Visita" for a new visitor with a fresh
// 640 x 480 capture (JPEG encode included) up to the cleared form; the
// success box is closed as soon as it shows.
// Name search: the first screen of rows through the search window, for a
// pattern every visitor matches (the empty box, read by the scan, and
// "VISITANTE", read through the name index) and for a rare name (one
// visitor); the counter through_index says whether the name index served
// it. The open-badges list.
// Lookup, registration, the name search and the desk's restriction check
// alone run twice in the same run: with no restricted document and with
// 10,000 (argument 0 and 10000); the visitors they look up and register are
// not among them. --benchmark_enable_random_interleaving=true mixes the
// repetitions of both, so that a drift of the machine falls on both.
//
// Invitations (a database upgraded with the hosts and invitations): the
// lookup again with none and with 100,000 invitations of other documents
// (argument 0 and 100000), spread over the last year and the next months;
// and the expected-visitors window, from its creation to its grid painted,
// with 2,000 of them holding today besides the 100,000. Run the lookup on a
// copy upgraded only to the steps before the invitations
// (--benchmark_filter=BM_LookupThroughTheWindow/0) for the lookup as it was
// before them.
//
// The database must have the restrictions table: one made by an older
// generate-large-database is brought up to date by db/upgrade-database,
// which also builds the name index. Run on a copy without the name index
// (upgraded only to the steps before it), the searches measure the scan
// every search used before.
#include "data/AccessRestriction.h"
#include "data/FDConnection.h"
#include "data/FDQuery.h"
#include "data/NameSearch.h"
#include "data/StationFile.h"
#include "data/StoredProc.h"
#include "data/U_DM.h"
#include "desk/DeskStartup.h"
#include "desk/badges/uFormLocalizaPorNome.h"
#include "desk/invitations/uFormEsperados.h"
#include "ui/PictureBox.h"
#include "desk/uFormPrincipal.h"
#include "ui/Jpeg.h"

#include <QApplication>
#include <QDate>
#include <QTime>
#include <QFile>
#include <QMessageBox>
#include <QPainter>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

QString g_database;
const int kVisitorsWithPhoto = 16;

QImage capture(int seed)
{
    QImage img(640, 480, QImage::Format_RGB888);
    QPainter p(&img);
    QLinearGradient g(0, 0, 640, 480);
    g.setColorAt(0, QColor::fromHsv(seed * 37 % 360, 160, 200));
    g.setColorAt(1, QColor(240, 220, 180));
    p.fillRect(img.rect(), g);
    p.setBrush(QColor(90, 60, 40));
    p.drawEllipse(QRect(220, 100, 200, 260));
    return img;
}

QString visitorWithPhoto(int i)
{
    return u"%1"_s.arg(100000 + i * 37, 11, 10, QChar(u'0'));
}

// Closes the success box as soon as it shows.
struct AutoAnswer : QObject
{
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            if (auto *box = qobject_cast<QMessageBox *>(watched))
                QTimer::singleShot(0, box, [box] { box->done(QMessageBox::Ok); });
        return false;
    }
};

QSqlDatabase direct()
{
    static QSqlDatabase db = [] {
        QSqlDatabase d = QSqlDatabase::addDatabase(u"QIBASE"_s, u"direct"_s);
        d.setDatabaseName(g_database);
        d.setUserName(u"SYSDBA"_s);
        d.setPassword(u"brisktone"_s);
        d.open();
        return d;
    }();
    return db;
}

// Leaves exactly `count` restricted documents, none of them a document the
// benchmarks look up or register: every hundredth visitor of the large
// table, counted from visitor 1.
void setRestrictions(int count)
{
    static int current = -1;
    if (current == count)
        return;
    QSqlDatabase db = direct();
    db.transaction();
    {
        QSqlQuery q(db);
        if (!q.exec(u"DELETE FROM RESTRICOES"_s))
            qFatal("%s", qPrintable(q.lastError().text()));
        if (count > 0
            && !q.exec(u"EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < %1) DO BEGIN "
                       u"INSERT INTO RESTRICOES (CPF, MOTIVO, INCLUIDO_POR) VALUES "
                       u"(LPAD(:I * 100 + 1, 11, '0'), 'RESTRIÇÃO DE TESTE ' || :I, 'BENCH'); "
                       u"I = I + 1; END END"_s.arg(count)))
            qFatal("%s", qPrintable(q.lastError().text()));
    }
    db.commit();
    current = count;
}

// Visitors with a photo looked up in turn through the main window, each
// up to its photo painted.
void lookUpThroughTheWindow(benchmark::State &state)
{
    int i = 0;
    for (auto _ : state) {
        FormPrincipal->txtDocto->setText(visitorWithPhoto(i++ % kVisitorsWithPhoto));
        FormPrincipal->btnLocalizar->click();
        FormPrincipal->imgFotoCapturada->repaint();
    }
    if (FormPrincipal->imgFotoCapturada->picture().size() != QSize(640, 480))
        state.SkipWithError("the photo was not shown");
}

void BM_LookupThroughTheWindow(benchmark::State &state)
{
    setRestrictions(int(state.range(0)));
    lookUpThroughTheWindow(state);
}
BENCHMARK(BM_LookupThroughTheWindow)->Arg(0)->Arg(10000)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void lookupStatement(int i)
{
    QSqlQuery q(direct());
    q.setForwardOnly(true);
    q.prepare(u"SELECT CPF, NOME, EMPRESA, TELEFONE, RG, \nID_LOCAL_VISITADO, VISITADO, FOTO, OBS,\n"
              u"TIPO, VECTO_INTEGRACAO, \n"
              u"(SELECT MOTIVO FROM RESTRICOES WHERE RESTRICOES.CPF = VISITANTES.CPF) AS MOTIVO_RESTRICAO \n"
              u"FROM VISITANTES\nWHERE CPF =?"_s);
    q.addBindValue(visitorWithPhoto(i % kVisitorsWithPhoto));
    q.exec();
    q.next();
    benchmark::DoNotOptimize(q.value(7).toByteArray().size());
}

// Leaves `other` invitations that do not hold today, of documents no
// benchmark looks up (eleven digits starting with 9), and `today` that do,
// among 50 hosts.
void setInvitations(int other, int today)
{
    static QPair<int, int> current{-1, -1};
    if (current == qMakePair(other, today))
        return;
    QSqlDatabase db = direct();
    db.transaction();
    {
        QSqlQuery q(db);
        auto run = [&q](const QString &sql) {
            if (!q.exec(sql))
                qFatal("%s", qPrintable(q.lastError().text()));
        };
        run(u"DELETE FROM CONVITES_USOS"_s);
        run(u"DELETE FROM CONVITES"_s);
        q.exec(u"SELECT COUNT(*) FROM ANFITRIOES"_s);
        q.next();
        if (q.value(0).toInt() == 0)
            run(u"EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 50) DO BEGIN "
                u"INSERT INTO ANFITRIOES (NOME, ID_LOCALIDADE) VALUES ('ANFITRIAO ' || :I, 1 + MOD(:I, 5)); "
                u"I = I + 1; END END"_s);
        // Nine in ten ended before today, one in ten starts after it.
        run(u"EXECUTE BLOCK AS DECLARE I INTEGER = 0; DECLARE D DATE; BEGIN WHILE (I < %1) DO BEGIN "
            u"D = IIF(MOD(I, 10) = 0, CURRENT_DATE + 1 + MOD(I, 60), CURRENT_DATE - 400 + MOD(I, 390)); "
            u"INSERT INTO CONVITES (ID_ANFITRIAO, ID_LOCALIDADE, NOME, CPF, DATA_INICIO, DATA_FIM, ENTRADAS, "
            u"CODIGO_HASH, CRIADO_POR) VALUES (1 + MOD(:I, 50), 1 + MOD(:I, 5), 'CONVIDADO ' || :I, "
            u"'9' || LPAD(:I, 10, '0'), :D, :D + MOD(:I, 5), 1, LPAD('A' || :I, 64, '0'), 'BENCH'); "
            u"I = I + 1; END END"_s.arg(other));
        // Today's: some for the whole day, some with hours, some for days.
        run(u"EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < %1) DO BEGIN "
            u"INSERT INTO CONVITES (ID_ANFITRIAO, ID_LOCALIDADE, NOME, CPF, DATA_INICIO, DATA_FIM, HORA_INICIO, "
            u"HORA_FIM, ENTRADAS, CODIGO_HASH, CRIADO_POR) VALUES (1 + MOD(:I, 50), 1 + MOD(:I, 5), "
            u"'ESPERADO ' || :I, IIF(MOD(:I, 4) = 0, NULL, '8' || LPAD(:I, 10, '0')), CURRENT_DATE, "
            u"CURRENT_DATE + MOD(:I, 3), IIF(MOD(:I, 2) = 0, NULL, TIME '00:00' + 60 * MOD(:I, 1380)), "
            u"IIF(MOD(:I, 2) = 0, NULL, TIME '23:59'), MOD(:I, 3), LPAD('B' || :I, 64, '0'), 'BENCH'); "
            u"I = I + 1; END END"_s.arg(today));
    }
    db.commit();
    current = qMakePair(other, today);
}

void BM_LookupWithInvitations(benchmark::State &state)
{
    setRestrictions(0);
    setInvitations(int(state.range(0)), 0);
    lookUpThroughTheWindow(state);
}
BENCHMARK(BM_LookupWithInvitations)->Arg(0)->Arg(100000)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The expected visitors' window as the desk opens it: created, shown (it
// reads the server's date and the invitations then), its grid painted.
void BM_OpenExpectedVisitors(benchmark::State &state)
{
    setInvitations(100000, int(state.range(0)));
    qsizetype rows = 0;
    for (auto _ : state) {
        auto *window = new TFormEsperados(u"PORTARIA"_s, FormPrincipal);
        window->show();
        window->gridEsperados->repaint();
        rows = window->esperados().size();
        state.PauseTiming();
        delete window;
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["rows"] = double(rows);
    if (rows != state.range(0))
        state.SkipWithError("the window did not list every invitation of today");
}
BENCHMARK(BM_OpenExpectedVisitors)->Arg(2000)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_LookupStatementAlone(benchmark::State &state)
{
    int i = 0;
    for (auto _ : state)
        lookupStatement(i++);
}
BENCHMARK(BM_LookupStatementAlone)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The desk's own restriction check, as the lookup and the registration run it.
void BM_RestrictionCheckAlone(benchmark::State &state)
{
    setRestrictions(int(state.range(0)));
    int i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(AccessRestriction::reason(*DM->qryRestricao, visitorWithPhoto(i++ % kVisitorsWithPhoto)));
}
BENCHMARK(BM_RestrictionCheckAlone)->Arg(0)->Arg(10000)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_LookupStatementAndPhotoDecode(benchmark::State &state)
{
    int i = 0;
    for (auto _ : state) {
        QSqlQuery q(direct());
        q.setForwardOnly(true);
        q.prepare(u"SELECT FOTO FROM VISITANTES WHERE CPF =?"_s);
        q.addBindValue(visitorWithPhoto(i++ % kVisitorsWithPhoto));
        q.exec();
        q.next();
        benchmark::DoNotOptimize(Jpeg::decode(q.value(0).toByteArray()).width());
    }
}
BENCHMARK(BM_LookupStatementAndPhotoDecode)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

int g_next = 0;

void BM_RegistrationThroughTheWindow(benchmark::State &state)
{
    setRestrictions(int(state.range(0)));
    AutoAnswer answer;
    qApp->installEventFilter(&answer);
    const QImage photo = capture(1);
    for (auto _ : state) {
        state.PauseTiming();
        FormPrincipal->txtDocto->setText(u"BENCH%1"_s.arg(g_next++));
        FormPrincipal->txtNome->setText(u"VISITANTE DE TESTE"_s);
        FormPrincipal->txtPessoaVisitar->setText(u"MORADOR 12"_s);
        FormPrincipal->DBLookupComboBox_Localidades->setKeyValue(2);
        FormPrincipal->imgFotoCapturada->setPicture(Picture::fromBitmap(photo));
        state.ResumeTiming();
        FormPrincipal->btnGravar->click();
    }
    qApp->removeEventFilter(&answer);
    if (!FormPrincipal->txtDocto->text().isEmpty())
        state.SkipWithError("the registration did not complete");
}
BENCHMARK(BM_RegistrationThroughTheWindow)->Arg(0)->Arg(10000)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_RegistrationStatementsAlone(benchmark::State &state)
{
    const QByteArray jpeg = Jpeg::encode(capture(1), 90);
    QSqlDatabase db = direct();
    for (auto _ : state) {
        const QString cpf = u"DIRECT%1"_s.arg(g_next++);
        db.transaction();
        {
            QSqlQuery q(db);
            q.prepare(u"EXECUTE PROCEDURE VISITANTES_INS_UPD (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s);
            for (const QVariant &v : {QVariant(cpf), QVariant(u"VISITANTE DE TESTE"_s), QVariant(u""_s),
                                      QVariant(u""_s), QVariant(u""_s), QVariant(2), QVariant(u"MORADOR 12"_s),
                                      QVariant(jpeg), QVariant(u""_s), QVariant(0), QVariant(QDate(2020, 12, 31))})
                q.addBindValue(v);
            q.exec();
        }
        db.commit();
        QDate data;
        QTime hora;
        db.transaction();
        {
            QSqlQuery q(db);
            q.exec(u"EXECUTE PROCEDURE DATA_HORA_SERVER"_s);
            q.next();
            data = q.value(0).toDate();
            hora = q.value(1).toTime();
        }
        db.commit();
        db.transaction();
        {
            QSqlQuery q(db);
            q.prepare(u"EXECUTE PROCEDURE VISITAS_INS_UPD (?, ?, ?, ?, ?, ?, ?, ?, ?)"_s);
            for (const QVariant &v : {QVariant(cpf), QVariant(2), QVariant(u"MORADOR 12"_s), QVariant(data),
                                      QVariant(hora), QVariant(0), QVariant(u"ABERTO"_s),
                                      QVariant(u"PORTARIA"_s), QVariant(u""_s)})
                q.addBindValue(v);
            q.exec();
        }
        db.commit();
    }
}
BENCHMARK(BM_RegistrationStatementsAlone)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

TForm_LocalizaPorNome *g_search = nullptr;

// Searches as the window does, pressing "Procurar" and painting the first
// screen of rows.
void searchFirstScreen(benchmark::State &state, const QString &text)
{
    setRestrictions(int(state.range(0)));
    g_search->Localiza->setText(text);
    for (auto _ : state) {
        g_search->btProcurar->click();
        g_search->DBGrid1->viewport()->repaint();
    }
    state.counters["rows_read"] = DM->qryLocalizaPorNome->recordCount();
    FDQuery probe(DM->FDConn);
    FDQuery results(DM->FDConn);
    state.counters["through_index"] = NameSearch::open(results, probe, u"%"_s + text + u"%"_s).isEmpty() ? 0 : 1;
}

// The empty box: every visitor, read by the scan.
void BM_SearchEveryoneFirstScreen(benchmark::State &state)
{
    searchFirstScreen(state, QString());
}
BENCHMARK(BM_SearchEveryoneFirstScreen)->Arg(0)->Arg(10000)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// A piece of name every visitor has: every trigram as common as can be.
void BM_SearchEveryoneByNameFirstScreen(benchmark::State &state)
{
    searchFirstScreen(state, u"VISITANTE"_s);
}
BENCHMARK(BM_SearchEveryoneByNameFirstScreen)->Arg(0)->Arg(10000)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// A name only one visitor has: without the name index the server reads
// the whole table.
void BM_SearchRareName(benchmark::State &state)
{
    searchFirstScreen(state, u"NÚMERO 999999"_s);
}
BENCHMARK(BM_SearchRareName)->Arg(0)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(5)->ReportAggregatesOnly(true);

// The open-badges list as its window reads it when shown.
void BM_OpenBadgesList(benchmark::State &state)
{
    for (auto _ : state) {
        DM->qryCrachasEmAberto->close();
        DM->qryCrachasEmAberto->open();
    }
    state.counters["badges_open"] = DM->qryCrachasEmAberto->recordCount();
}
BENCHMARK(BM_OpenBadgesList)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_PhotoEncode(benchmark::State &state)
{
    const QImage photo = capture(1);
    for (auto _ : state)
        benchmark::DoNotOptimize(Jpeg::encode(photo, 90).size());
}
BENCHMARK(BM_PhotoEncode)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (argc < 2 || !QFile::exists(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "usage: %s LARGE_DATABASE (made by bench/generate-large-database)\n", argv[0]);
        return 2;
    }
    g_database = QString::fromLocal8Bit(argv[1]);
    QFile ini(stationFilePath());
    if (!ini.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 2;
    ini.write("[Quelmora]\r\nDatabase=" + g_database.toUtf8()
              + "\r\n[Parametros]\r\nCameraDemonstracao=SIM\r\nNomePortaria=PORTARIA\r\n");
    ini.close();

    DeskStartup::initialise(app);
    DeskStartup::createDataModuleAndWindow();
    FormPrincipal->show();
    while (!FormPrincipal->Activated)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);

    // Give some visitors a 640 x 480 photo, as a capture stores it.
    for (int i = 0; i < kVisitorsWithPhoto; ++i) {
        StoredProc *sp = DM->SP_INS_UDP_VISITANTES;
        sp->clearParams();
        sp->setParam(u"CPF"_s, visitorWithPhoto(i));
        sp->setParam(u"NOME"_s, u"VISITANTE COM FOTO %1"_s.arg(i));
        sp->setParam(u"ID_LOCAL_VISITADO"_s, 1 + i % 5);
        sp->setParam(u"FOTO"_s, Jpeg::encode(capture(i), 90));
        sp->setParam(u"TIPO"_s, 0);
        sp->setParam(u"VECTO_INTEGRACAO"_s, QDate(2030, 1, 1));
        sp->execProc();
    }

    // 200 badges out, each with a visitor of the large table.
    for (int badge = 1; badge <= 200; ++badge) {
        StoredProc *sp = DM->SP_GravaVisita;
        sp->clearParams();
        sp->setParam(u"CPF"_s, u"%1"_s.arg(badge * 4999, 11, 10, QChar(u'0')));
        sp->setParam(u"ID_LOCAL_VISITADO"_s, 1 + badge % 5);
        sp->setParam(u"DATA_VISITA"_s, QDate::currentDate());
        sp->setParam(u"HORA_VISITA"_s, QTime(8, 0));
        sp->setParam(u"CRACHA"_s, badge);
        sp->setParam(u"SITUACAO_CRACHA"_s, u"ABERTO"_s);
        try {
            sp->execProc();
        } catch (const std::exception &) {
            // Already out from an earlier run.
        }
    }
    // Owned by the main window, as the desk opens it.
    g_search = new TForm_LocalizaPorNome(FormPrincipal);
    QObject::connect(g_search, &TForm_LocalizaPorNome::visitanteEscolhido, FormPrincipal,
                     &TFormPrincipal::LocalizaDocumento);
    g_search->show();

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    DeskStartup::finalise();
    return 0;
}
