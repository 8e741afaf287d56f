// A site's database made before any upgrade step of db/upgrades (or not
// upgraded yet when the new desk reaches the stations): the desk works on it
// as it did before those steps existed, embedded and through the server.
#include "../support/DeskFixture.h"
#include "../support/Typing.h"

#include "data/U_DM.h"
#include "desk/DeskStartup.h"
#include "desk/badges/uFormCrachasAbertos.h"
#include "desk/badges/uFormLocalizaPorNome.h"
#include "desk/reports/ReportPreview.h"
#include "desk/reports/uFormRelatorios.h"
#include "desk/uFormPrincipal.h"
#include "ui/Jpeg.h"

#include <QProcess>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

class TestOldDatabase : public QObject
{
    Q_OBJECT

    DeskFixture m_desk;
    QTemporaryDir m_dir;

    ModalAnswerer &answerer() { return *m_desk.answerer; }

    QList<QStringList> rows(const QString &sql) { return m_desk.data->rows(sql); }

    // The text of the report the action previews; empty when no preview opened.
    QString previewText(const std::function<void()> &action)
    {
        const QString pdf = m_dir.filePath(u"relatorio.pdf"_s);
        bool seen = false;
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            if (auto *preview = qobject_cast<ReportPreview *>(QApplication::activeModalWidget())) {
                seen = true;
                preview->renderer().renderToPdf(pdf);
                preview->accept();
            }
        });
        poll.start(10);
        action();
        poll.stop();
        if (!seen)
            return QString();
        QProcess p;
        p.start(u"pdftotext"_s, {u"-layout"_s, pdf, u"-"_s});
        p.waitForFinished(30000);
        return QString::fromUtf8(p.readAllStandardOutput());
    }

private slots:
    void initTestCase_data()
    {
        TestDatabase::addAccessRows();
    }

    void initTestCase()
    {
        DeskStartup::initialise(*qApp);
    }

    void cleanup()
    {
        m_desk.finish();
    }

    void deskWorksAsBeforeTheUpgradeSteps()
    {
        m_desk.data = std::make_unique<DataFixture>(DataFixture::accessOfRow(), u"0001"_s);
        QVERIFY2(m_desk.data->isValid(), qPrintable(m_desk.data->error()));
        // The database really is one of before the steps.
        QCOMPARE(rows(u"SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME IN "
                      u"('RESTRICOES', 'NOME_TRIGRAMAS', 'AUDITORIA_PRIVACIDADE')"_s),
                 QList<QStringList>{{u"0"_s}});
        QVERIFY(m_desk.start("NomePortaria=PORTARIA ANTIGA\r\n"));

        QImage face(64, 48, QImage::Format_RGB888);
        face.fill(Qt::darkCyan);
        const QByteArray photo = Jpeg::encode(face, 90);
        DeskFixture::storeVisitor(u"111"_s, u"ANA ANTIGA"_s, photo);

        // Lookup: a visitor on file fills the form; one not on file is new.
        DeskFixture::lookUp(u"1.1-1"_s);
        QCOMPARE(answerer().texts(), QStringList());
        QCOMPARE(FormPrincipal->txtNome->text(), u"ANA ANTIGA"_s);
        QCOMPARE(FormPrincipal->imgFotoCapturada->picture().toJpeg(), photo);
        DeskFixture::lookUp(u"222"_s);
        QCOMPARE(answerer().texts(),
                 QStringList{u"Visitante não encontrado com esse Documento.\n Cadastro como um novo Visitante."_s});
        answerer().clear();

        // Registration with a badge.
        DeskFixture::lookUp(u"111"_s);
        FormPrincipal->txtCracha->setText(u"7"_s);
        FormPrincipal->btnGravar->click();
        QCOMPARE(answerer().texts(), QStringList{u"Visita Registrado com sucesso !!!"_s});
        QCOMPARE(rows(u"SELECT CPF, CRACHA, SITUACAO_CRACHA, PORTARIA FROM VISITAS"_s),
                 (QList<QStringList>{{u"111"_s, u"7"_s, u"ABERTO"_s, u"PORTARIA ANTIGA"_s}}));
        // No plate to write down where the database keeps none.
        QVERIFY(FormPrincipal->txtPlaca->isHidden());
        answerer().clear();

        // Search by name, read by the scan.
        QVERIFY(DeskFixture::inWindow<TForm_LocalizaPorNome>(
            FormPrincipal->btnLocalizaNome, Form_LocalizaPorNome, [](TForm_LocalizaPorNome *w) {
                typeText(w->Localiza, u"ANTIGA"_s);
                w->btProcurar->click();
                QCOMPARE(w->DBGrid1->model()->rowCount(), 1);
                QCOMPARE(w->DBGrid1->model()->index(0, 1).data().toString(), u"ANA ANTIGA"_s);
            }));
        QCOMPARE(answerer().texts(), QStringList());

        // The period report lists the visit.
        QString report;
        QVERIFY(DeskFixture::inWindow<TForm_Relatorios>(FormPrincipal->btnRelatorios, Form_Relatorios,
                                                        [&](TForm_Relatorios *w) {
                                                            report = previewText([w] { w->btImprimir->click(); });
                                                        }));
        QCOMPARE(answerer().texts(), QStringList());
        QVERIFY2(report.contains(u"ANA ANTIGA"_s), qPrintable(report));

        // Check-out of the badge.
        answerer().answerWith(QMessageBox::Yes);
        QVERIFY(DeskFixture::inWindow<TFormCrachasAbertos>(
            FormPrincipal->btnBaixa, FormCrachasAbertos, [](TFormCrachasAbertos *w) {
                QCOMPARE(w->DBGrid1->model()->rowCount(), 1);
                w->Localiza->setText(u"7"_s);
                QTest::mouseClick(w->BitBtn1, Qt::LeftButton);
                QCOMPARE(w->DBGrid1->model()->rowCount(), 0);
            }));
        QCOMPARE(answerer().texts(), QStringList{u"Confirma o Retorno do Cracha ?"_s});
        QCOMPARE(rows(u"SELECT CRACHA, SITUACAO_CRACHA FROM VISITAS"_s),
                 (QList<QStringList>{{u"7"_s, u"FECHADO"_s}}));
    }
};

QTEST_MAIN(TestOldDatabase)
#include "tst_olddatabase.moc"
