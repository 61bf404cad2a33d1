#pragma once

#include <QString>
#include <QStringDecoder>
#include <nlohmann/json.hpp>

// The text form of a JSON value as the views show it: a text unchanged; an integer in decimal
// digits; a floating-point number in the shortest form that reads back to the same value, whole
// values with ".0" (5.0, 2.5); true and false as words; null as "null"; lists and maps as their
// JSON text.
QString jsonTextForm(const nlohmann::json &value);

// JSON text of a value (compact, UTF-8 kept).
QString jsonDump(const nlohmann::json &value);

// Reads JSON from UTF-8 text through readJson (core/utils/json_reader.h), for callers that want
// an exception: throws nlohmann::json::parse_error on malformed or too deeply nested input.
nlohmann::json jsonParse(const QString &text);
nlohmann::json jsonParse(const QByteArray &utf8);

// A JSON text as it is: QString::fromUtf8 alone would drop a leading U+FEFF (a byte order mark).
inline QString toQString(const std::string &s)
{
    if (s.size() >= 3 && s.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
        return decoder(QByteArrayView(s.data(), qsizetype(s.size())));
    }
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}
inline std::string toStd(const QString &s) { return s.toStdString(); }
