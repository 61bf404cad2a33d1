// What a form does with typed text: the thousands-separator formatter (with the caret anywhere,
// also outside the text) and the validators.
#include "fuzz_input.h"

#include "core/utils/validators.h"
#include "core/widgets/thousands_separator_input_formatter.h"

namespace {

bool onlyDigitsAndPoint(const QString &text)
{
    for (const QChar c : text) {
        if (!(c >= QLatin1Char('0') && c <= QLatin1Char('9')) && c != QLatin1Char('.'))
            return false;
    }
    return true;
}

QString withoutCommas(QString text)
{
    text.remove(QLatin1Char(','));
    return text;
}

// The digits with only the first point kept: what grouping must not change.
QString firstPointOnly(const QString &text)
{
    QString out;
    bool pointSeen = false;
    for (const QChar c : text) {
        if (c == QLatin1Char('.')) {
            if (pointSeen)
                continue;
            pointSeen = true;
        }
        out.append(c);
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput input(data, size);
    const int caret = input.raw<int16_t>();
    const std::string_view bytes = input.rest();
    const QString text = QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));

    // What attach() runs on every edit.
    const TextEditValue filtered = ThousandsSeparatorInputFormatter::filterDigitsAndPoint({text, caret});
    FUZZ_CHECK(onlyDigitsAndPoint(filtered.text));
    FUZZ_CHECK(filtered.caret >= 0 && filtered.caret <= filtered.text.size());
    const TextEditValue shown = ThousandsSeparatorInputFormatter::formatEditUpdate({}, filtered);
    FUZZ_CHECK(shown.caret >= 0 && shown.caret <= shown.text.size());
    FUZZ_CHECK(withoutCommas(shown.text) == firstPointOnly(filtered.text));
    // Formatting what is shown again changes nothing.
    const TextEditValue again = ThousandsSeparatorInputFormatter::formatEditUpdate({}, shown);
    FUZZ_CHECK(again.text == shown.text);

    // The formatter on its own takes any text.
    const TextEditValue raw = ThousandsSeparatorInputFormatter::formatEditUpdate({}, {text, caret});
    FUZZ_CHECK(raw.caret >= 0 && raw.caret <= raw.text.size());

    const bool blank = text.trimmed().isEmpty();
    FUZZ_CHECK(Validators::required(text, QStringLiteral("الاسم")).has_value() == blank);
    FUZZ_CHECK(!Validators::required(std::nullopt, QString()).value_or(QString()).isEmpty());
    const std::optional<QString> phone = Validators::phone(text);
    if (blank)
        FUZZ_CHECK(!phone.has_value());
    const std::optional<QString> number = Validators::positiveNumber(text);
    if (blank)
        FUZZ_CHECK(!number.has_value());
    // Whatever the formatter shows, less its commas, is a number the form accepts.
    if (!filtered.text.isEmpty() && filtered.text != QLatin1String(".")
        && filtered.text.count(QLatin1Char('.')) <= 1 && filtered.text.size() < 300)
        FUZZ_CHECK(!Validators::positiveNumber(withoutCommas(shown.text)).has_value());
    return 0;
}
