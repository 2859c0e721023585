// The process entry of the desktop application: everything happens in run_app.
#include "run_app.hpp"

int main(int argc, char** argv) { return quorvane::app::run_app(argc, argv); }
