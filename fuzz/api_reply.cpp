// The API client's side of a reply: decoding a body under any content type and status, and the
// message a failed reply turns into.
#include "fuzz_input.h"

#include "core/network/dio_client.h"
#include "core/utils/json_reader.h"
#include "core/utils/json_text.h"

namespace {

const char *const contentTypes[] = {
    "application/json", "application/json; charset=utf-8", "application/problem+json",
    "text/json", "text/html", "text/plain; charset=utf-8", "", "APPLICATION/JSON ;x=y",
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput input(data, size);
    const uint8_t choice = input.byte();
    QByteArray contentType;
    if (choice < 8 * 28) {
        contentType = contentTypes[choice % 8];
    } else {
        const std::string_view own = input.shortText(64);
        contentType = QByteArray(own.data(), qsizetype(own.size()));
    }
    const int status = 100 + int(input.raw<uint16_t>() % 500);
    const std::string_view body = input.rest();
    const QByteArray bytes(body.data(), qsizetype(body.size()));

    // As the client decodes a body: JSON through the reader when declared (empty is null),
    // otherwise the text with malformed UTF-8 replaced.
    std::optional<nlohmann::json> decoded;
    if (!DioClient::isJsonContentType(contentType))
        decoded = QString::fromUtf8(bytes).toStdString();
    else if (bytes.isEmpty())
        decoded = nlohmann::json();
    else
        decoded = readJson(bytes);
    if (!decoded)
        return 0;  // "could not fetch the data"
    // The reply travels by value to its caller, who may show any part of it.
    const nlohmann::json copy = *decoded;
    FUZZ_CHECK(copy == *decoded);
    jsonDump(copy);
    const QString message = DioClient::replyFailureMessage(status, *decoded);
    FUZZ_CHECK(!message.isEmpty() || (decoded->is_object() && decoded->contains("message")));
    return 0;
}
