#pragma once

// Runs the start-up steps in order and then the event loop; returns the process exit code.
int runVortelan(int argc, char **argv);
