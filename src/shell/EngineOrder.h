// The engines of the program in their start-up order.
#pragma once

class CMwEngineTable;

// Makes and adds each engine of the start-up order that the table lacks,
// in that order. False when one could not be made (the others still are).
bool AddEnginesInOrder(CMwEngineTable& table);
