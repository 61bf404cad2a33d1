#include "kit/ui/window_surface.h"
#include "support/await_task.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

namespace {

// A window that paints a pattern over its whole area: a store left unpainted anywhere shows.
class Pattern : public QWidget
{
public:
    Pattern()
    {
        auto *column = new QVBoxLayout(this);
        column->addWidget(new QLabel(QStringLiteral("نص للاختبار"), this));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        for (int y = 0; y < height(); y += 20)
            painter.fillRect(0, y, width(), 10, (y / 20) % 2 ? QColor(0x20, 0x60, 0xA0) : QColor(0xF0, 0xC0, 0x30));
    }
};

// What the window's own store holds after it was shown and painted.
QImage shownStore(QWidget *window)
{
    window->show();
    if (!QTest::qWaitForWindowExposed(window))
        return {};
    QCoreApplication::processEvents();
    return window->grab().toImage();
}

} // namespace

class TestWindowSurface : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aPreparedWindowShowsWhatAnUnpreparedOneShows()
    {
        Pattern plain;
        plain.resize(900, 700);
        const QImage expected = shownStore(&plain);
        QVERIFY(!expected.isNull());

        Pattern prepared;
        prepared.resize(900, 700);
        awaitTask(prepareWindowSurface(&prepared));
        QVERIFY(!prepared.isVisible());
        QCOMPARE(shownStore(&prepared), expected);
    }

    // The window changes while its store is readied, a few pages a turn: the preparing stops
    // (touching nothing freed: the sanitizers would say) and the window is still shown whole.
    void aWindowChangedWhilePreparedIsLeftAlone_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("deleted") << QStringLiteral("deleted");
        QTest::newRow("resized") << QStringLiteral("resized");
        QTest::newRow("shown") << QStringLiteral("shown");
    }
    void aWindowChangedWhilePreparedIsLeftAlone()
    {
        QFETCH(QString, change);
        // large enough to take more than one turn on any machine
        auto window = std::make_unique<Pattern>();
        window->resize(4000, 3000);
        bool done = false;
        prepareWindowSurface(window.get()).then([&done] { done = true; });
        if (change == QLatin1String("deleted")) {
            window.reset();
        } else if (change == QLatin1String("resized")) {
            window->resize(800, 600);
        } else {
            window->resize(800, 600);
            window->show();
        }
        QTRY_VERIFY_WITH_TIMEOUT(done, 10000);
        if (!window)
            return;
        Pattern plain;
        plain.resize(800, 600);
        const QImage expected = shownStore(&plain);
        QCOMPARE(shownStore(window.get()), expected);
    }

    void aShownWindowIsLeftAsItIs()
    {
        Pattern window;
        window.resize(640, 480);
        const QImage before = shownStore(&window);
        awaitTask(prepareWindowSurface(&window));
        QCoreApplication::processEvents();
        QCOMPARE(window.grab().toImage(), before);
    }
};

QTEST_MAIN(TestWindowSurface)
#include "tst_window_surface.moc"
