#include "test_backend/backend_routes.h"
#include "test_backend/test_backend.h"

void registerDashboardRoutes(TestBackend &backend)
{
    // A suspended shop gets 403 here like everywhere; the client then keeps it marked inactive.
    backend.route("GET", "/api/dashboard", [](RouteContext &c) {
        return HttpResponse::json(200, {{"data", c.backend.shop().dashboard()}});
    });
}
