// The shader assembler and disassembler of the render layer: shader texts
// ("vs.1.0", "vs.1.1", "ps.1.0", "ps.1.1") into the layer's token streams
// (ShaderTokens.h) and back.
#pragma once

#include "platform/render/RenderBlob.h"
#include "platform/render/RenderRef.h"
#include "platform/render/RenderResult.h"

#include <cstdint>
#include <string>

// Assembles length bytes of text (or up to a zero byte before them); flags
// must be 0. On success tokens receives the function stream and, for a
// vertex shader with def lines, constants the constant-definition tokens
// (declaration tokens, null without def lines). On failure errors receives
// the error text: one line per faulty line of the text, each beginning with
// its line number in parentheses, "(7): unknown instruction "abc"". Every
// out-parameter may be null; the ones not filled are reset.
RenderResult AssembleShader(const char* text, uint32_t length, uint32_t flags,
                            CRenderRef<CRenderBlob>* constants, CRenderRef<CRenderBlob>* tokens,
                            CRenderRef<CRenderBlob>* errors);

// The canonical text of a function stream, with the def lines of a vertex
// shader's constant-definition tokens (may be null) after the version line;
// lines end in "\n". Assembling the text gives the same tokens. False (text
// holding what was read) when the words are not a stream the assembler makes.
bool DisassembleShader(const uint32_t* tokens, uint32_t wordCount, const uint32_t* constants,
                       uint32_t constantWordCount, std::string& text);
