// Start-up and shut-down of the modeling module: `ModelingStartup` builds the
// tables the crystal patches share (the triangle patch's index lists of
// levels 0 to 5; the quad patch needs none), once per process however often
// it is called; `ModelingShutdown` frees them. The application calls both;
// so do the tests, fuzz targets and benchmarks that build patches.
#pragma once

void ModelingStartup();
void ModelingShutdown();
