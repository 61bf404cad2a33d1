#pragma once

#include <QString>
#include <nlohmann/json.hpp>

// The text form of a JSON value as the views show it: a text unchanged; an integer in decimal
// digits; a floating-point number in the shortest form that reads back to the same value, whole
// values with ".0" (5.0, 2.5); true and false as words; null as "null"; lists and maps as their
// JSON text.
QString jsonTextForm(const nlohmann::json &value);

// JSON text of a value (compact, UTF-8 kept).
QString jsonDump(const nlohmann::json &value);

// Reads JSON from UTF-8 text; throws nlohmann::json::parse_error on malformed input.
nlohmann::json jsonParse(const QString &text);
nlohmann::json jsonParse(const QByteArray &utf8);

inline QString toQString(const std::string &s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }
inline std::string toStd(const QString &s) { return s.toStdString(); }
