/*
 * Signs the shop's user in and out and reads or edits that user's profile. Login checks the form,
 * then the credentials, and only then issues a token; logout revokes the token the request came
 * with. Login is registered as public because the caller has no token yet, while the profile
 * routes use the default access.
 */
#include "test_backend/backend_routes.h"
#include "test_backend/test_backend.h"

void registerAuthRoutes(TestBackend &backend)
{
    using Access = TestBackend::Access;

    backend.route("POST", "/api/login", [](RouteContext &c) {
        const auto email = routes::requiredText(c.request, QStringLiteral("email"));
        if (!email)
            return routes::validationError(QStringLiteral("email"), QStringLiteral("حقل البريد الإلكتروني مطلوب."));
        // The password is taken as sent, without trimming, since spaces may belong to it; the
        // email is trimmed by requiredText.
        const auto password = c.request.field(QStringLiteral("password"));
        if (!password || password->isEmpty())
            return routes::validationError(QStringLiteral("password"), QStringLiteral("حقل كلمة المرور مطلوب."));
        if (!c.backend.checkCredentials(*email, *password))
            return HttpResponse::message(422, QStringLiteral("بيانات الدخول (credentials) غير صحيحة."));
        const nlohmann::json user = c.backend.shop().userJson();
        // The id handed to issueToken is at least 1, even if the user record gives 0.
        const QByteArray token = c.backend.issueToken(std::max<qint64>(1, intOf(user, "id")));
        return HttpResponse::json(200, {{"token", token.toStdString()}, {"user", user}});
    }, Access::Public);

    backend.route("POST", "/api/logout", [](RouteContext &c) {
        c.backend.revokeToken(c.token);
        // This access level keeps logout open to a suspended account.
        return HttpResponse::message(200, QStringLiteral("Logged out successfully."));
    }, Access::SignedInEvenSuspended);

    backend.route("GET", "/api/me", [](RouteContext &c) {
        return HttpResponse::json(200, {{"data", c.backend.shop().userJson()}});
    });

    backend.route("POST", "/api/profile/update", [](RouteContext &c) {
        const auto name = routes::requiredText(c.request, QStringLiteral("name"));
        if (!name)
            return routes::validationError(QStringLiteral("name"), QStringLiteral("حقل الاسم مطلوب."));
        nlohmann::json fields = {{"name", name->toStdString()}};
        // Phone is touched only when the form sends it. A blank one is passed on as an empty
        // string, not as null.
        if (const auto phone = c.request.field(QStringLiteral("phone")))
            fields["phone"] = phone->trimmed().toStdString();
        c.backend.shop().updateUser(fields);
        return HttpResponse::json(200, {{"message", "Profile updated successfully."},
                                        {"data", c.backend.shop().userJson()}});
    });
}
