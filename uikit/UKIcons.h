#pragma once
// The program's glyph collection: glyph numbers are keys of one table that names an icon of the
// program's icon set for each (UKIconSet), drawn at any size and pixel ratio in the colour the
// control asks for, or in the glyph's own colour where it has one.

#include <QColor>
#include <QIcon>
#include <QRectF>
#include <functional>

class QPainter;

// Glyph numbers of the skinned controls' character-image set that the program uses.
constexpr int giVolume = 1;
constexpr int giMagnify = 14;
constexpr int giEase = 18;
constexpr int giLocked = 35;
constexpr int giMuted = 38;
constexpr int giSound = 40;
constexpr int giTextFormat = 49;
constexpr int giBold = 50;
constexpr int giItalic = 51;
constexpr int giTextSize = 52;
constexpr int giTextAlignLeft = 54;
constexpr int giTextAlignCenter = 55;
constexpr int giTextAlignRight = 56;
constexpr int giTextJustify = 57;
constexpr int giCropFree = 62;
constexpr int giVectorSquare = 65;
constexpr int giEffects = 67;
constexpr int giPencil = 70;
constexpr int giPlay = 75;
constexpr int giStop = 77;
constexpr int giVisible = 110;
constexpr int giHidden = 112;
constexpr int giParallel = 116;
constexpr int giPolygon = 150;
constexpr int giUnlocked = 156;
constexpr int giLinked = 193;
constexpr int giWordWrap = 201;
constexpr int giStrikethrough = 204;
constexpr int giUnderline = 205;
constexpr int giExpand = 218;  // turned by 90 degrees while a panel is expanded
constexpr int giReset = 226;
constexpr int giSpeech = 229;
constexpr int giAnimation = 236;
constexpr int giRevert = 274;
constexpr int giKeyboard = 284;
constexpr int giPointer = 285;
constexpr int giUnlinked = 295;
constexpr int giHand = 315;
constexpr int giPicture = 453;
constexpr int giMusic = 455;
constexpr int giFilm = 456;
constexpr int giFill = 508;
constexpr int giCaptions = 522;
constexpr int giCursorArrow = 581;
// The program's own glyphs: message box, waiting and progress forms.
constexpr int giWarning = 1001;
constexpr int giQuestion = 1002;
constexpr int giBusy = 1003;
constexpr int giStepRunning = 1004;
constexpr int giStepDone = 1005;
constexpr int giInformation = 1006;
// The main window: insert commands, player and animation bars, save and export, the caption bar.
constexpr int giShape = 2001;
constexpr int giImage = 2002;
constexpr int giVideo = 2003;
constexpr int giText = 2004;
constexpr int giAudio = 2005;
constexpr int giBlur = 2006;
constexpr int giSketch = 2007;
constexpr int giZoomArea = 2008;
constexpr int giVoiceOver = 2009;
constexpr int giTransition = 2010;
constexpr int giVideoAction = 2011;
constexpr int giKeystroke = 2012;
constexpr int giClosedCaption = 2013;
constexpr int giRecord = 2014;
constexpr int giTextToSpeech = 2015;
constexpr int giChat = 2016;
constexpr int giSkipToBeginning = 2020;
constexpr int giPreviousFrame = 2021;
constexpr int giNextFrame = 2022;
constexpr int giSkipToEnd = 2023;
constexpr int giReplay = 2024;
constexpr int giAnimationAdd = 2030;
constexpr int giAnimationDelete = 2031;
constexpr int giTimelineTools = 2032;
constexpr int giDelete = 2033;
constexpr int giTrimFront = 2034;
constexpr int giTrimEnd = 2035;
constexpr int giSave = 2040;
constexpr int giExport = 2041;
constexpr int giClose = 2042;
// The start page.
constexpr int giNewProject = 2050;
constexpr int giOpenProject = 2051;
constexpr int giQuickRecord = 2052;
constexpr int giPlayItem = 2053;
constexpr int giEditItem = 2054;
constexpr int giFolders = 2055;
// The dialogs.
constexpr int giSelectFolder = 2060;

// The icon of the program's icon set behind a glyph number, empty for an unknown number.
QString GlyphIconName(int AIndex);

// Draws a glyph into ARect (a square works best) in AColor.
using TKGlyphPainter = std::function<void(QPainter& APainter, const QRectF& ARect, const QColor& AColor)>;

// Adds or replaces a glyph.
void RegisterGlyph(int AIndex, TKGlyphPainter APainter);
bool HasGlyph(int AIndex);
// Nothing for an unknown index.
void PaintGlyph(QPainter& APainter, int AIndex, const QRectF& ARect, const QColor& AColor);
// An icon that draws the glyph at whatever size and pixel ratio it is asked for; dimmed when disabled.
// Below 255, ARestAlpha fades it while the mouse is not over it.
QIcon GlyphIcon(int AIndex, const QColor& AColor, int ARestAlpha = 255);
