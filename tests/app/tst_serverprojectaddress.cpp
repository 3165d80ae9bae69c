#include "app/ServerProjectAddress.h"

#include <QTest>

using Field = ServerProjectFields::Field;
Q_DECLARE_METATYPE(ServerProjectFields::Field)

class TestServerProjectAddress : public QObject
{
    Q_OBJECT

private slots:
    // What the dialog's fields make, given as host|port|name|user|password: the URL, or the
    // field to mend first.
    void fields_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<Field>("wrong");
        QTest::addColumn<QString>("url");
        const auto row = [](const char* name, const char* typed, Field wrong, const char* url) {
            QTest::newRow(name) << QString::fromUtf8(typed) << wrong << QString::fromUtf8(url);
        };
        row("alias, default port", "lab|3050|bridge|ANNA|pw", Field::None, "inet://lab/bridge");
        row("other port", "10.0.0.5|3051|bridge|ANNA|pw", Field::None,
            "inet://10.0.0.5:3051/bridge");
        row("absolute path", "lab|3051|/srv/fb/a.fdb|ANNA|pw", Field::None,
            "inet://lab:3051//srv/fb/a.fdb");
        row("absolute path, default port", "lab|3050|/srv/a.fdb|ANNA|pw", Field::None,
            "inet://lab//srv/a.fdb");
        row("spaces around are dropped", " lab | 3051 | bridge | ANNA |pw", Field::None,
            "inet://lab:3051/bridge");
        row("port 65535", "lab|65535|b|ANNA|pw", Field::None, "inet://lab:65535/b");
        row("no host", " |3050|bridge|ANNA|pw", Field::Host, "");
        row("colon in host", "lab:3051|3050|bridge|ANNA|pw", Field::Host, "");
        row("space in host", "my lab|3050|bridge|ANNA|pw", Field::Host, "");
        row("slash in host", "lab/x|3050|bridge|ANNA|pw", Field::Host, "");
        row("port 0", "lab|0|bridge|ANNA|pw", Field::Port, "");
        row("port 65536", "lab|65536|bridge|ANNA|pw", Field::Port, "");
        row("port not a number", "lab|+30|bridge|ANNA|pw", Field::Port, "");
        row("no port", "lab||bridge|ANNA|pw", Field::Port, "");
        row("no name", "lab|3050|  |ANNA|pw", Field::Name, "");
        row("no user", "lab|3050|bridge||pw", Field::User, "");
        row("no password", "lab|3050|bridge|ANNA|", Field::Password, "");
    }
    void fields()
    {
        QFETCH(QString, typed);
        QFETCH(Field, wrong);
        QFETCH(QString, url);
        const QStringList parts = typed.split(u'|');
        QCOMPARE(parts.size(), 5);
        const ServerProjectFields fields{parts[0], parts[1], parts[2], parts[3], parts[4]};
        const ServerProjectFields::Problem problem = fields.problem();
        QCOMPARE(problem.field, wrong);
        QCOMPARE(problem.text.isEmpty(), wrong == Field::None);
        if (wrong != Field::None)
            return;
        const ServerProjectAddress address = fields.address();
        QCOMPARE(address.url(), url);
        // The settings keep the URL alone: the dialog must come back with the same fields.
        const auto back = ServerProjectAddress::fromUrl(url);
        QVERIFY(back);
        QCOMPARE(back->host, address.host);
        QCOMPARE(back->port, address.port);
        QCOMPARE(back->name, address.name);
        QCOMPARE(address.keyringKey(fields.trimmedUser()),
                 QStringLiteral("ANNA@%1:%2").arg(address.host).arg(address.port));
    }

    void refusedUrls_data()
    {
        QTest::addColumn<QString>("url");
        QTest::newRow("local file") << "/home/u/a.fdb";
        QTest::newRow("no name") << "inet://lab";
        QTest::newRow("empty name") << "inet://lab:3050/";
        QTest::newRow("no host") << "inet:///srv/a.fdb";
        QTest::newRow("bad port") << "inet://lab:99999/a";
        QTest::newRow("empty port") << "inet://lab:/a";
    }
    void refusedUrls()
    {
        QFETCH(QString, url);
        QVERIFY(!ServerProjectAddress::fromUrl(url));
    }
};

QTEST_GUILESS_MAIN(TestServerProjectAddress)
#include "tst_serverprojectaddress.moc"
