// The build's configure-time check of the back end's address, run the way CMake runs it.
#include <QProcess>
#include <QtTest>

// The rows in backEndAddress_data pair an address with the verdict expected of it, and
// backEndAddress runs one CMake process for a row. Nothing is configured or built.
class TestBuildConfiguration : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void backEndAddress_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("https") << QStringLiteral("https://shop.example.com") << true;
        QTest::newRow("https with a port and a path") << QStringLiteral("HTTPS://api.example.com:8443/v2") << true;
        QTest::newRow("the local default") << QStringLiteral("http://127.0.0.1:8765") << true;
        QTest::newRow("another loopback address") << QStringLiteral("http://127.10.0.3:80") << true;
        QTest::newRow("localhost") << QStringLiteral("http://LOCALHOST:8771") << true;
        QTest::newRow("IPv6 loopback") << QStringLiteral("http://[::1]:8765") << true;
        QTest::newRow("plain http to a host name") << QStringLiteral("http://shop.example.com") << false;
        QTest::newRow("plain http to a network address") << QStringLiteral("http://192.168.1.20:8000") << false;
        QTest::newRow("plain http to a name that begins like loopback")
            << QStringLiteral("http://127.0.0.1.example.com") << false;
        // What stands before the @ is user information; the host that would be contacted is
        // shop.example.com.
        QTest::newRow("plain http with loopback as user name") << QStringLiteral("http://localhost@shop.example.com") << false;
        QTest::newRow("not an address") << QStringLiteral("shop.example.com") << false;
        QTest::newRow("another scheme") << QStringLiteral("ftp://127.0.0.1") << false;
    }

    void backEndAddress()
    {
        QFETCH(QString, address);
        QFETCH(bool, accepted);
        QProcess cmake;
        cmake.setProcessChannelMode(QProcess::MergedChannels);
        // With -P CMake runs the script without configuring a project, and a -D definition has to
        // stand before -P to be visible in it. Merged channels put error messages, which CMake
        // writes to stderr, into the output checked below.
        cmake.start(QStringLiteral(VORTELAN_CMAKE_COMMAND),
                    {QStringLiteral("-DVORTELAN_API_BASE_URL=") + address, QStringLiteral("-P"),
                     QStringLiteral(VORTELAN_SOURCE_DIR "/cmake/BaseUrl.cmake")});
        QVERIFY(cmake.waitForFinished(60000));
        const QString output = QString::fromUtf8(cmake.readAll());
        QCOMPARE(cmake.exitStatus(), QProcess::NormalExit);
        QVERIFY2((cmake.exitCode() == 0) == accepted, qPrintable(output));
        if (!accepted)
            QVERIFY2(output.contains(QLatin1String("VORTELAN_API_BASE_URL")), qPrintable(output));
        // Of the rows, just "plain http to a host name" begins this way; its message must also
        // give the reason for the refusal.
        if (address.startsWith(QLatin1String("http://shop")))
            QVERIFY2(output.contains(QLatin1String("unencrypted")), qPrintable(output));
    }
};

QTEST_GUILESS_MAIN(TestBuildConfiguration)
#include "tst_build_configuration.moc"
