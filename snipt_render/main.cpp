// The entry of snipt-render.
#include "snipt_render/program.h"

int main(int argc, char** argv) { return snipt_render::run_snipt_render(argc, argv); }
