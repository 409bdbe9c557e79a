# Sourced by test.sh and tools/test-plain.sh: the environment of the OpenGL
# tests. They draw on an X server of their own (whatever display the
# developer has) with Mesa's software rasteriser, so that every run gives the
# same pixels; one server serves the whole parallel run. SALVORIN_REQUIRE_GL
# makes a GL test fail, not skip, when it cannot get a context.
export LIBGL_ALWAYS_SOFTWARE=1
# llvmpipe draws on the calling thread: no rasteriser threads for the leak
# checker to stop at exit, and the same pixels on every machine.
export LP_NUM_THREADS=0
# No shader-cache thread either (the GLSL programs of the shader tests would
# start one), and nothing written to the user's cache folder.
export MESA_SHADER_CACHE_DISABLE=true
export SALVORIN_REQUIRE_GL=1
# The X server the tests run under: one of their own, on a display it picks
# itself (tools/with-test-x.sh says how).
SALVORIN_XVFB=("$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/with-test-x.sh")
