// The confirmation dialog is a white card whatever name its caller gives it (the callers name it
// for their tests and the accessibility tree), so it stands out from the page behind it.
#include "core/widgets/app_colors.h"
#include "core/widgets/confirm_dialog.h"

#include <QApplication>
#include <QImage>
#include <QPalette>
#include <QtTest>

class TestConfirmDialog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // the program's pages are this colour; a dialog of the window colour would melt into them
        QPalette palette = QApplication::palette();
        palette.setColor(QPalette::Window, AppColors::pageBackground);
        QApplication::setPalette(palette);
    }

    void isWhiteUnderAnyName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("its own name") << QString();
        QTest::newRow("named by its caller") << QStringLiteral("invoice_panel_delete_dialog");
    }

    void isWhiteUnderAnyName()
    {
        QFETCH(QString, name);
        ConfirmDialog dialog(QStringLiteral("تأكيد الحذف"), QStringLiteral("هل أنت متأكد من حذف هذه الفاتورة؟"),
                             QStringLiteral("حذف"), AppColors::red);
        if (!name.isEmpty())
            dialog.setObjectName(name);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QImage image = dialog.grab().toImage();
        // a corner inside the margins, and the middle of the space above the buttons
        QCOMPARE(QColor(image.pixel(4, image.height() - 4)), QColor(Qt::white));
        QCOMPARE(QColor(image.pixel(image.width() / 2, 4)), QColor(Qt::white));
    }
};

QTEST_MAIN(TestConfirmDialog)
#include "tst_confirm_dialog.moc"
