// Dimension labels and the diagonal line drawn over the artwork.
#pragma once

#include "AIAnnotator.h"

// Invalidates the view rectangles of both diagonals but draws one line: AC when DiagoUnActive is
// set, otherwise BD.
void TraceAnnoteDiagos(AIAnnotatorMessage* message, AIReal lineWidth, AIRGBColor color);
// Length in points becomes centimetres rounded to hundredths: 8.503937 * 2.54 / 72 gives 0.3.
void TraceAnnoteTexteCoteUn(AIAnnotatorMessage* message, AIRGBColor text, AIRGBColor background);
void TraceAnnoteTexteCoteDeux(AIAnnotatorMessage* message, AIRGBColor text, AIRGBColor background);
void TraceAnnoteTexteCoteTrois(AIAnnotatorMessage* message, AIRGBColor text, AIRGBColor background);
void TraceAnnoteTexteCoteQuatre(AIAnnotatorMessage* message, AIRGBColor text, AIRGBColor background);
// Doesn't test DiagoUnActive; the caller chooses which diagonal to label.
void TraceAnnoteTexteDiagoUn(AIAnnotatorMessage* message, AIRGBColor text, AIRGBColor background);
void TraceAnnoteTexteDiagoDeux(AIAnnotatorMessage* message, AIRGBColor text, AIRGBColor background);
