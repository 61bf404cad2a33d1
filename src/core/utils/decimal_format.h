#pragma once

#include <QString>

// A number written with a fixed count of decimals, rounded half away from zero on its shortest
// decimal form, so 0.125 reads 0.13 and 2.675 reads 2.68 (plain printf rounds the binary value
// and gives 0.12 and 2.67). Always with the C locale's digits and point; "-0.00" never appears.
QString formatDecimal(double value, int decimals);
