#include "app/ServerProjectAddress.h"

#include <QTest>

using Field = ServerProjectFields::Field;
Q_DECLARE_METATYPE(ServerProjectFields::Field)

class TestServerProjectAddress : public QObject
{
    Q_OBJECT

private slots:
    // What the dialog's fields make: the URL, or the field to mend first.
    void fields_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<Field>("wrong");
        QTest::addColumn<QString>("url");
        const QString pw = QStringLiteral("secret");
        const QString u = QStringLiteral("ANNA");
        QTest::newRow("alias, default port")
            << "lab" << "3050" << "bridge" << u << pw << Field::None << "inet://lab/bridge";
        QTest::newRow("other port") << "10.0.0.5" << "3051" << "bridge" << u << pw << Field::None
                                    << "inet://10.0.0.5:3051/bridge";
        QTest::newRow("absolute path") << "lab" << "3051" << "/srv/fb/bridge.fdb" << u << pw
                                       << Field::None << "inet://lab:3051//srv/fb/bridge.fdb";
        QTest::newRow("absolute path, default port") << "lab" << "3050" << "/srv/a.fdb" << u << pw
                                                     << Field::None << "inet://lab//srv/a.fdb";
        QTest::newRow("spaces around are dropped") << " lab " << " 3051 " << " bridge " << " ANNA "
                                                   << pw << Field::None << "inet://lab:3051/bridge";
        QTest::newRow("no host") << " " << "3050" << "bridge" << u << pw << Field::Host << "";
        QTest::newRow("colon in host")
            << "lab:3051" << "3050" << "bridge" << u << pw << Field::Host << "";
        QTest::newRow("space in host")
            << "my lab" << "3050" << "bridge" << u << pw << Field::Host << "";
        QTest::newRow("slash in host") << "lab/x" << "3050" << "b" << u << pw << Field::Host << "";
        QTest::newRow("port 0") << "lab" << "0" << "bridge" << u << pw << Field::Port << "";
        QTest::newRow("port 65536") << "lab" << "65536" << "bridge" << u << pw << Field::Port << "";
        QTest::newRow("port 65535")
            << "lab" << "65535" << "b" << u << pw << Field::None << "inet://lab:65535/b";
        QTest::newRow("port not a number") << "lab" << "+30" << "b" << u << pw << Field::Port << "";
        QTest::newRow("no port") << "lab" << "" << "bridge" << u << pw << Field::Port << "";
        QTest::newRow("no name") << "lab" << "3050" << "  " << u << pw << Field::Name << "";
        QTest::newRow("no user") << "lab" << "3050" << "bridge" << "" << pw << Field::User << "";
        QTest::newRow("no password") << "lab" << "3050" << "bridge" << u << "" << Field::Password
                                     << "";
    }
    void fields()
    {
        QFETCH(QString, host);
        QFETCH(QString, port);
        QFETCH(QString, name);
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(Field, wrong);
        QFETCH(QString, url);
        const ServerProjectFields fields{host, port, name, user, password};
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
