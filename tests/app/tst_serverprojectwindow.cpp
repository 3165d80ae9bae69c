#include "app/ServerProjectDialog.h"
#include "app/SettingsFile.h"
#include "app/VornApplication.h"
#include "storage/TMainDataModule.h"
#include "tests/app/MainFormFixture.h"
#include "tests/support/ModalAnswer.h"
#include "tests/support/PrivateServer.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QUuid>
#include <memory>

namespace {

const QString Title = QStringLiteral("ВОРН-1.0");
const QString KeyringUnavailable =
    QStringLiteral("Пароль не запомнен: хранилище паролей рабочего стола недоступно.");

QString uniqueName()
{
    return QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral(".fdb");
}

} // namespace

// Server projects through the window: the dialog's account reaches the server, the server's
// refusal reaches the user, and no password reaches the settings file.
class TestServerProjectWindow : public QObject
{
    Q_OBJECT

private:
    PrivateServer m_server;
    QString m_annasProject; // a name on the server, made before the tests
    std::unique_ptr<MainFormFixture> f;

private slots:
    void initTestCase()
    {
        m_server = PrivateServer::fromEnvironment();
        QVERIFY2(m_server.usable(), qPrintable(m_server.problem));
        m_annasProject = uniqueName();
        TMainDataModule module;
        module.setServerAccount({QStringLiteral("ANNA"), m_server.password("ANNA")});
        QVERIFY2(module.CreateDatabase(m_server.url(m_annasProject)),
                 qPrintable(module.failureReason()));
    }
    void init() { f = std::make_unique<MainFormFixture>(); }
    void cleanup() { f.reset(); }

    void throughTheDialog_data()
    {
        QTest::addColumn<bool>("create");
        QTest::addColumn<QString>("user");
        QTest::addColumn<bool>("rightPassword");
        QTest::addColumn<bool>("remember");
        QTest::addColumn<QString>("reason"); // empty: the project opens
        QTest::newRow("create") << true << "ANNA" << true << false << QString();
        QTest::newRow("open, remember") << false << "ANNA" << true << true << QString();
        QTest::newRow("wrong password")
            << false << "ANNA" << false << true
            << QStringLiteral("Не удалось открыть проект!\nНеверное имя пользователя или пароль.");
        QTest::newRow("create without the right")
            << true << "VERA" << true << false
            << QStringLiteral("Не удалось создать проект!\nНет прав доступа к проекту.");
    }
    void throughTheDialog()
    {
        QFETCH(bool, create);
        QFETCH(QString, user);
        QFETCH(bool, rightPassword);
        QFETCH(bool, remember);
        QFETCH(QString, reason);
        const QString name = create ? uniqueName() : m_annasProject;
        const QString password =
            rightPassword ? m_server.password(user) : QStringLiteral("not-%1").arg(user);
        const QString url = m_server.url(name);

        TMainForm* w = f->start();
        ModalAnswer dialog("ServerProjectDialog", [&](QWidget* modal) {
            auto* d = qobject_cast<ServerProjectDialog*>(modal);
            QVERIFY(d);
            d->ServerEdit->setText(QStringLiteral("127.0.0.1"));
            d->PortEdit->setText(QString::number(m_server.port));
            d->ProjectNameEdit->setText(name);
            d->UserEdit->setText(user);
            d->PasswordEdit->setText(password);
            d->RememberPasswordCheckBox->setChecked(remember);
            (create ? d->CreateButton : d->OpenButton)->click();
        });
        ModalAnswer box("QMessageBox", ModalAnswer::pressButton(QMessageBox::Ok));
        w->ServerProjectMenuItem->trigger();
        QVERIFY(dialog.appeared());
        QCOMPARE(box.appeared(), !reason.isEmpty());
        QCOMPARE(box.text(), reason);
        QCOMPARE(w->MainDataModule->IsOpen(), reason.isEmpty());
        QCOMPARE(w->windowTitle(), reason.isEmpty() ? Title + " - [" + url + "]" : Title);
        // This machine has no keyring: asked to remember, the window says so in a line.
        QCOMPARE(w->StatusPanels.value(0)->text() == KeyringUnavailable,
                 remember && reason.isEmpty());

        w->close();
        f->stop();
        const QByteArray settings = f->readSettings();
        QVERIFY(settings.contains(url.toUtf8()));
        QVERIFY(settings.contains("User=" + user.toUtf8()));
        QVERIFY2(!settings.contains(password.toUtf8()), settings.constData());
    }

    // The last project on a server comes back at start: the dialog asks for the password
    // with the rest filled in, and Cancel leaves the window empty without a word.
    void lastServerProjectAtStart_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("password given") << false;
        QTest::newRow("cancelled") << true;
    }
    void lastServerProjectAtStart()
    {
        QFETCH(bool, cancel);
        const QString url = m_server.url(m_annasProject);
        f->writeSettings("[General]\nLastProject=" + url.toUtf8() +
                         "\n[Server]\nLastProject=" + url.toUtf8() + "\nUser=ANNA\n");
        const QString password = m_server.password("ANNA");
        QStringList shown;
        ModalAnswer dialog("ServerProjectDialog", [&](QWidget* modal) {
            auto* d = qobject_cast<ServerProjectDialog*>(modal);
            QVERIFY(d);
            for (QLineEdit* e :
                 {d->ServerEdit, d->PortEdit, d->ProjectNameEdit, d->UserEdit, d->PasswordEdit})
                shown << e->text();
            if (cancel) {
                d->CancelButton->click();
                return;
            }
            d->PasswordEdit->setText(password);
            d->OpenButton->click();
        });
        ModalAnswer box("QMessageBox", ModalAnswer::pressButton(QMessageBox::Ok));
        TMainForm* w = f->start();
        QVERIFY(dialog.appeared());
        QCOMPARE(shown, (QStringList{QStringLiteral("127.0.0.1"), QString::number(m_server.port),
                                     m_annasProject, QStringLiteral("ANNA"), QString()}));
        QVERIFY2(!box.appeared(), qPrintable(box.text()));
        QCOMPARE(w->MainDataModule->IsOpen(), !cancel);
        QCOMPARE(w->windowTitle(), cancel ? Title : Title + " - [" + url + "]");
        // Not opened is not forgotten: the next start asks again.
        w->close();
        f->stop();
        QCOMPARE(SettingsFile(f->settingsFile()).load().ProjectName, url);
    }
};

int main(int argc, char* argv[])
{
    // No desktop keyring: the one of the user who runs the tests is left alone.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/vorn-test-bus");
    VornApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    TestServerProjectWindow test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_serverprojectwindow.moc"
