/*
 * Hands the command line on and returns the result as exit code.
 */
#include "app/startup.h"

int main(int argc, char **argv)
{
    return runVortelan(argc, argv);
}
