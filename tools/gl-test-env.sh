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
# The X server the tests run under.
SALVORIN_XVFB=(xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp")
