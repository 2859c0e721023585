// The process entry of the desktop application: everything happens in run_app.
#include "run_app.hpp"

int main() { return quorvane::app::run_app(); }
