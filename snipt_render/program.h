// The process side of snipt-render: the command line, the messages on
// standard error, the signals and the exit status.
#ifndef SNIPT_SNIPT_RENDER_PROGRAM_H_
#define SNIPT_SNIPT_RENDER_PROGRAM_H_

namespace snipt_render {

// Runs snipt-render (or, started as the launcher, becomes gs) and returns
// the exit status; a signal that stops a render ends the process with it.
int run_snipt_render(int argc, char** argv);

}  // namespace snipt_render

#endif  // SNIPT_SNIPT_RENDER_PROGRAM_H_
