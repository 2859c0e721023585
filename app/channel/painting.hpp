// Painting on a machine without a GPU. WebKit paints the page with Skia through OpenGL. A machine
// without a GPU (a virtual machine, a remote desktop, a build server) still offers OpenGL: Mesa's
// software rasteriser, the CPU running a GPU's pipeline. There, each new kind of drawing (the
// focus ring's shadow, a dialog's first frame) first compiles its shaders to machine code and
// fills fresh textures, and costs a frame of 100 ms to 2 s; Skia painting with the CPU directly
// costs none of that. So where no GPU can be opened the web view is asked to paint with the CPU.
// A choice already made in the environment stands.
#pragma once

#include <filesystem>

namespace quorvane::app {

// WebKit's own switch for painting with the CPU.
inline constexpr const char* kCpuPaintingVariable = "WEBKIT_SKIA_ENABLE_CPU_RENDERING";

// Whether the web view is to be asked to paint with the CPU: `setting` is the switch's value in
// the environment (null when unset), `gpu` whether a GPU render node can be opened.
bool paints_with_cpu(const char* setting, bool gpu);

// Whether `dri` (the kernel's folder of graphics devices) holds a render node ("renderD…") this
// process may open for reading and writing: what Mesa needs to draw on a GPU.
bool has_gpu_render_node(const std::filesystem::path& dri);

// Sets the switch when no GPU can be opened and the environment does not say. Called as the
// program starts, before any thread or web process, which inherit it.
void paint_with_cpu_without_gpu();

}  // namespace quorvane::app
