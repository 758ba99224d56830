// Triangles, area, the vertices of the regular shapes, and the writing of the figure into the
// document.
#pragma once

#include "ASTypes.h"

// Area of the triangle of sides a, b, c, or -2 (and TracePossible false) when it cannot exist.
AIReal CalculeAngles(AIReal a, AIReal b, AIReal c);
// Writes "Aire=… cm2" into panel item 18.
void ActualiseAire();
ASErr CalculeSommetsRectangleOuCarre(AIReal width, AIReal height);
ASErr CalculeSommetsParallelogrammeOuLosange(AIReal first, AIReal second);
// Writes Sommet into AHTetrax, checks, measures and turns the figure.
ASErr TraceTetrax();
// Disposes of *art if the host still knows it (the handle is left as it is).
void DetruitTrace(AIArtHandle* art);
