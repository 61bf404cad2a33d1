#include "app/startup.h"

#include <QApplication>

int runVortelan(int argc, char **argv)
{
    QApplication app(argc, argv);
    return 0;
}
