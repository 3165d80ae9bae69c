#include "app/TMainForm.h"
#include "storage/TMainDataModule.h"
#include "tests/app/MainFormFixture.h"
#include "tests/storage/StorageTestSupport.h"
#include "tests/support/ModalAnswer.h"
#include "tests/support/PrivateServer.h"
#include "tests/support/SampleResults.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QtTest>

namespace {

// The diameter and comment of result 1 as the module shows it.
QString resultOne(TMainDataModule& module)
{
    ResultDataSet* results = module.dsetVORN;
    for (results->first(); !results->eof(); results->next())
        if (module.dsetVORNMSR_NUMBER->asInteger() == 1)
            return QStringLiteral("%1 %2")
                .arg(module.dsetVORNREINF_DIAMETER->asInteger())
                .arg(module.dsetVORNMSR_COMMENT->asString());
    return QStringLiteral("absent");
}

void setComment(TMainDataModule& module, const QString& comment)
{
    QVERIFY(resultOne(module) != u"absent");
    module.dsetVORN->edit();
    module.dsetVORNMSR_COMMENT->setAsString(comment);
    module.dsetVORN->post();
}

} // namespace

// The window on a project that another user saves to meanwhile.
class TestSharedWindow : public QObject
{
    Q_OBJECT

private:
    PrivateServer m_server;
    std::unique_ptr<MainFormFixture> f;
    int m_projects = 0;

    ServerAccount anna() const { return {"ANNA", m_server.password("ANNA")}; }

    // The window on a new server project of three results, and another user's session on it.
    TMainForm* startShared(TMainDataModule& other)
    {
        const QString url = m_server.url(QStringLiteral("window%1.fdb").arg(++m_projects));
        other.setServerAccount(anna());
        if (!other.CreateDatabase(url) || !other.OpenDatabase(url))
            qWarning("create: %s", qPrintable(other.failureReason()));
        for (int n = 1; n <= 3; ++n)
            other.AddResult(SampleResults::distinct(n));
        other.SaveChanges();
        TMainForm* w = f->start();
        w->MainDataModule->setServerAccount(anna());
        w->OpenProject(url);
        return w;
    }

private slots:
    void initTestCase()
    {
        StorageTest::prepareEngine();
        m_server = PrivateServer::fromEnvironment();
        QVERIFY2(m_server.usable(), qPrintable(m_server.problem));
    }
    void init() { f = std::make_unique<MainFormFixture>(); }
    void cleanup() { f.reset(); }

    void conflictQuestion_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("shownAfter");
        QTest::addColumn<bool>("pending");
        QTest::newRow("keep theirs") << "Оставить их изменения"
                                     << "40 " << false;
        QTest::newRow("write mine") << "Записать мои"
                                    << "40 mine" << false;
        QTest::newRow("cancel") << "Отмена"
                                << QStringLiteral("%1 mine").arg(
                                       SampleResults::distinct(1).ReinfDiameter)
                                << true;
    }

    // Save meets the other user's change of the same result: the window asks, and does what
    // the user chose; Cancel writes nothing and keeps the change.
    void conflictQuestion()
    {
        QFETCH(QString, button);
        QFETCH(QString, shownAfter);
        QFETCH(bool, pending);
        TMainDataModule other;
        TMainForm* w = startShared(other);
        QVERIFY(w->MainDataModule->IsOpen());
        other.dsetVORN->first();
        QVERIFY(resultOne(other) != u"absent");
        other.dsetVORN->edit();
        other.dsetVORNREINF_DIAMETER->setAsInteger(40);
        other.dsetVORN->post();
        other.SaveChanges();
        setComment(*w->MainDataModule, "mine");
        QTRY_VERIFY(w->SaveProjectAction->isEnabled());
        ModalAnswer answer("QMessageBox", [&button](QWidget* box) {
            for (QAbstractButton* b : box->findChildren<QAbstractButton*>())
                if (b->text() == button)
                    b->click();
        });
        w->SaveProjectAction->trigger();
        QVERIFY(answer.appeared());
        QVERIFY2(answer.text().contains(QStringLiteral("результат № 1 от")),
                 qPrintable(answer.text()));
        QVERIFY(answer.text().contains(QStringLiteral("изменён")));
        QCOMPARE(w->MainDataModule->HasChanges(), pending);
        QCOMPARE(resultOne(*w->MainDataModule), shownAfter);
    }

    // F5 shows what others saved; the command is there for server projects only.
    void refreshShowsOthersWork()
    {
        TMainDataModule other;
        TMainForm* w = startShared(other);
        QTRY_VERIFY(w->RefreshProjectAction->isEnabled());
        QVERIFY(w->RefreshMenuItem->isVisible());
        other.AddResult(SampleResults::distinct(4));
        other.SaveChanges();
        QTest::keyClick(w, Qt::Key_F5);
        QCOMPARE(w->MainDataModule->dsetVORN->recordCount(), 4);
        w->CloseProjectAction->trigger();
        QTRY_VERIFY(!w->RefreshMenuItem->isVisible());
    }
};

QTEST_MAIN(TestSharedWindow)
#include "tst_sharedwindow.moc"
