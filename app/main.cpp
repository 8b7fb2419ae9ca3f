/*
 * Passes the process arguments to StartKelvo and returns its exit code.
 */
#include "app/Start.h"

int main(int argc, char** argv) {
  return StartKelvo(argc, argv);
}
