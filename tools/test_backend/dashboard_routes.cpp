#include "test_backend/backend_routes.h"
#include "test_backend/test_backend.h"

void registerDashboardRoutes(TestBackend &backend)
{
    // Answered also while the shop is suspended: the client reads the account flag from it.
    backend.route("GET", "/api/dashboard", [](RouteContext &c) {
        return HttpResponse::json(200, {{"data", c.backend.shop().dashboard()}});
    }, TestBackend::Access::SignedInEvenSuspended);
}
