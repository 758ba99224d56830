// Triangles, area, the vertices of the regular shapes, and the writing of the figure into the
// document.
#pragma once

#include "ASTypes.h"

// Area of the triangle of sides a, b, c, or -2 (and TracePossible false) when it cannot exist.
AIReal CalculeAngles(AIReal a, AIReal b, AIReal c);
// Writes "Aire=… cm2" into panel item 18.
void ActualiseAire();
// B, C, D and both diagonals of the regular shapes, then the lengths into the panel. The Sommets*
// forms leave the panel alone: a construction that may still be refused writes no field.
ASErr CalculeSommetsRectangleOuCarre(AIReal width, AIReal height);
ASErr CalculeSommetsParallelogrammeOuLosange(AIReal first, AIReal second);
void SommetsRectangleOuCarre(AIReal width, AIReal height);
void SommetsParallelogrammeOuLosange(AIReal first, AIReal second);

// A figure the panel can edit: the last one completed, still in the document, and no construction
// under way (whose vertices are not that figure's).
bool FigureCourante();
// Every check a figure passes before it reaches the document: vertices finite and on the host's
// pasteboard, turned to AngleRotation as well; both construction triangles exist, so no side or
// diagonal is zero. Sets TracePossible.
bool FigureConstructible();

// The figure as the panel edits it, kept before a change so that a refused change leaves it as it was.
struct EtatFigure {
    AIPathSegment sommets[4];
    AIReal cotes[4], diagos[2], angle;
    ASBoolean possible;
};
EtatFigure FigureSauvee();
// Puts back a figure saved before a change that cannot be built, rewrites the length and position
// fields from it, and tells the user ("Construction impossible !"). The document was not touched.
void RefuseConstruction(const EtatFigure& avant);
// The six lengths into their fields.
void AfficheLongueurs();

// No figure to edit and none under way: the panel's fields then stay empty (first start, a new or
// opened document, the last figure deleted, a first construction abandoned).
bool PanneauSansFigure();
// The figure in the document may have been changed by another tool since the plug-in last wrote it
// (a vertex dragged, the figure moved, an undo): then its vertices are read back from the path, its
// lengths and angle measured on them and shown, and the next edit acts on the figure as it now is.
// Edits not yet drawn (Tracer button) are kept while the document still holds what was written.
// True when the figure was read again.
bool RelitFigure();
// The figure the panel edits was written into the document as Sommet now holds it.
void FigureEcrite();

// Writes Sommet into AHTetrax once the figure passed every check, measures it and turns it; a figure
// that fails them is refused with the alert and the document keeps what it had.
ASErr TraceTetrax();
// Disposes of *art if the host still knows it (the handle is left as it is).
void DetruitTrace(AIArtHandle* art);
