#pragma once

#include <QString>

#include <stdexcept>
#include <string>

namespace pdf {

// A document that cannot be built, laid out, printed or written: a font that cannot be read, a
// block taller than a page, a folder or file that cannot be written.
class PdfError : public std::runtime_error
{
public:
    explicit PdfError(const std::string &message) : std::runtime_error(message) {}
};

// A file that could not be saved, with what stood in the way, so the program can tell the user
// why in their own words (the message is for the log).
class SaveError : public PdfError
{
public:
    enum class Kind {
        noFolder,           // no desktop folder is known
        noName,             // the file has no name
        folderNotMade,      // the folder is missing and could not be made (path: the folder)
        folderNotWritable,  // the folder does not let the file be written (path: the folder)
        nameTaken,          // a folder stands where the file would go (path: the file)
        writeFailed,        // the file could not be written (path: the file; systemMessage: why)
    };

    SaveError(Kind kind, QString path, QString systemMessage, const std::string &message)
        : PdfError(message), m_kind(kind), m_path(std::move(path)), m_systemMessage(std::move(systemMessage))
    {}

    Kind kind() const { return m_kind; }
    const QString &path() const { return m_path; }
    const QString &systemMessage() const { return m_systemMessage; }

private:
    Kind m_kind;
    QString m_path;
    QString m_systemMessage;
};

} // namespace pdf
