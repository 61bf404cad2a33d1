// Text from the back end or the user is shown as it is, never read as HTML: labels are plain
// text and tool tips are escaped, wherever a name, a phone or a figure appears. HTML is fed
// through each place that shows data; a picture tag in a tool tip would draw a file read from
// the user's own disk.
#include "core/widgets/account_details_body.h"
#include "core/widgets/app_theme.h"
#include "core/widgets/elided_label.h"
#include "features/products/presentation/bloc/products_state.h"
#include "features/products/presentation/widgets/product_side_panel.h"

#include <QApplication>
#include <QLabel>
#include <QTextDocument>
#include <QtTest>

using nlohmann::json;

namespace {

const QString kTag = QStringLiteral("<b>وسم</b>");
const QString kPicture = QStringLiteral("<img src=\"file:///etc/hostname\">");

// How Qt shows a label's or a tool tip's text: as HTML when it is rich text (or looks like it).
QString shownText(const QString &text, Qt::TextFormat format)
{
    const bool rich = format == Qt::RichText || (format == Qt::AutoText && Qt::mightBeRichText(text));
    if (!rich)
        return text;
    QTextDocument document;
    document.setHtml(text);
    return document.toPlainText();
}

// Every label and tool tip under `root` whose text holds a fed tag but shows it otherwise than
// as written.
QStringList leaks(QWidget *root)
{
    QStringList found;
    QList<QWidget *> widgets = root->findChildren<QWidget *>();
    widgets.prepend(root);
    for (QWidget *widget : widgets) {
        const QString tip = widget->toolTip();
        // a tool tip is always read as HTML when it looks like it
        if (!tip.isEmpty() && Qt::mightBeRichText(tip) && (tip.contains(QLatin1String("<b>")) || tip.contains(QLatin1String("<img"))))
            found << QStringLiteral("tool tip of %1: %2").arg(widget->objectName(), tip);
        if (auto *label = qobject_cast<QLabel *>(widget)) {
            for (const QString &fed : {kTag, kPicture, QStringLiteral("<h1>99</h1>")}) {
                if (label->text().contains(fed) && !shownText(label->text(), label->textFormat()).contains(fed))
                    found << QStringLiteral("label %1: %2").arg(label->objectName(), label->text());
            }
        }
    }
    return found;
}

} // namespace

class TestDataAsPlainText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(AppTheme::install(*qApp));
    }

    // The shared elided label (details toolbar name, phone line, the home tab's rows): its full
    // text is in the tool tip once cut, and shows there as written.
    void theElidedLabelsToolTipShowsTheTextAsWritten()
    {
        const QString name = kPicture + kTag + QStringLiteral(" اسم طويل جداً").repeated(10);
        ElidedLabel label(name, Qt::black);
        label.resize(80, 30);
        label.show();
        QVERIFY(QTest::qWaitForWindowExposed(&label));
        QCOMPARE(label.textFormat(), Qt::PlainText);
        QVERIFY(!label.toolTip().isEmpty());
        QCOMPARE(shownText(label.toolTip(), Qt::AutoText).simplified(), name.simplified());
        QVERIFY2(leaks(&label).isEmpty(), qPrintable(leaks(&label).join(QLatin1Char('\n'))));
        // uncut, no tool tip
        label.resize(4000, 30);
        QTRY_VERIFY(label.toolTip().isEmpty());
    }

    void theAccountDetailsShowTheirDataAsWritten()
    {
        AccountDetailsBody::Setup setup;
        setup.accent = Qt::darkBlue;
        setup.toolbarIcon = AppIcon::print;
        setup.historyEmptyText = QStringLiteral("لا توجد فواتير");
        setup.cardKeyPrefix = QStringLiteral("customer_invoice_");
        setup.returnType = QStringLiteral("sale_return");
        setup.personKey = "customer";
        setup.paymentText = QStringLiteral("تسجيل دفعة");
        setup.withToolbar = true;
        AccountDetailsBody body(setup);
        body.resize(420, 700);
        body.show();
        AccountDetailsBody::Account account;
        account.name = kPicture + kTag + QStringLiteral(" اسم طويل").repeated(12);
        account.phone = kTag + QStringLiteral("0933").repeated(20);
        account.address = kTag + QStringLiteral(" حمص");
        std::vector<json> invoices;
        invoices.push_back({{"id", 1}, {"number", (kTag + kPicture).toStdString()}, {"type", "sale"}, {"total", 10.0},
                            {"paid", 0.0}, {"remaining", 10.0}, {"status", "unpaid"}, {"date", "2026-01-10"}});
        account.invoices = invoices;
        body.showAccount(account);
        QVERIFY(QTest::qWaitForWindowExposed(&body));
        QTRY_COMPARE(body.shownInvoiceCards().size(), 1);
        QCoreApplication::processEvents();
        // the fed texts are there (so the check below looks at them) ...
        bool fedShown = false;
        for (QLabel *label : body.findChildren<QLabel *>())
            fedShown = fedShown || label->text().contains(kTag);
        QVERIFY(fedShown);
        // ... and none is read as HTML
        QVERIFY2(leaks(&body).isEmpty(), qPrintable(leaks(&body).join(QLatin1Char('\n'))));
    }

    void theProductsSidePanelShowsItsDataAsWritten()
    {
        ProductSidePanel panel;
        panel.resize(380, 700);
        panel.show();
        panel.setProduct(ProductRef(json{{"id", 1},
                                         {"name", (kPicture + kTag).toStdString()},
                                         {"category", {{"id", 2}, {"name", kTag.toStdString()}}},
                                         {"buy_price", "<h1>99</h1>"},
                                         {"sell_price", "<h1>99</h1>"},
                                         {"quantity", "<h1>99</h1>"},
                                         {"description", kTag.toStdString()}}));
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QCoreApplication::processEvents();
        QVERIFY(panel.quantityText().contains(QStringLiteral("<h1>99</h1>")));
        QVERIFY2(leaks(&panel).isEmpty(), qPrintable(leaks(&panel).join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(TestDataAsPlainText)
#include "tst_data_as_plain_text.moc"
