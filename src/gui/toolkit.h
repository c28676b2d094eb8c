// Folder gui: buttons, fields, lists, text, shapes, mascot, hint bar, save box and the screen template.
// May use: platform, core.

// The interface toolkit every screen draws and is driven with. Index:
//
//   gui/buttons.h          ButtonRecord, ButtonKind, ButtonVisualState, the toolkit
//                          action codes 1..6; CreateButton, ButtonMouse, ButtonMotion,
//                          ButtonHover, InvertButton, DrawButton, DrawPushOutline;
//                          HeldMouseButton, PressedButton.
//   gui/lists.h            the drop-down list: ListOpen, ListFrame, ListItems,
//                          HitListItem; OpenDropDownList, SetListItem, DrawOpenList.
//   gui/fields.h           text and password fields: EditText, EditCursor, FocusedButton;
//                          DropKeyboardFocus, GiveKeyboardFocus; StartEditField,
//                          EditFieldKey, ShowEditField, DrawEditCaret,
//                          FocusNextEditField; dragging (PickUpButton, DragButton,
//                          DropDraggedButton).
//   gui/text.h             DrawBitmapText, DrawLargeText and the other text routines;
//                          TextFittingWidth and ShiftClearOf for texts that must fit.
//   gui/text_colours.h     the coloured texts' readable shades (kHeadingGreen ...).
//   gui/shapes.h           FillRect, FillTexturedRect, OutlineRect, DrawLine; DrawRule
//                          (the olive line under a title) and DrawTitledFrame (a
//                          green group frame).
//   gui/hint_bar.h         HelpLine, PromptLine, AlertLines, AlertFollowUp,
//                          SetAlertLines, ShowAlertLine; DrawHintBar and its variants;
//                          MascotPortraits.
//   gui/mascot.h           MascotFrames, DrawMascotFrame.
//   gui/screen_template.h  the protocol every screen follows: ScreenTemplate,
//                          TemplateMouse / Motion / PassiveMotion, TemplateButtonHit,
//                          TemplateKeyboardAlert, RunToolkitActions,
//                          RunSimpleScreenDisplay, BeginScreenFrame, EndScreenFrame,
//                          LeaveScreen. app/terminate_screen.cpp is the
//                          smallest screen built on it.
//
// Conventions: window pixels with y upwards (GLUT's pointer y is flipped with
// WindowHeight); depth layers -11 panels, -6 backgrounds and pictures, -5
// outlines and texts, -4..-2 the open list and the caret; texts in font 2
// (9 by 15, 9 pixels per character) in the current colour.
#pragma once
#include "gui/buttons.h"
#include "gui/fields.h"
#include "gui/hint_bar.h"
#include "gui/lists.h"
#include "gui/mascot.h"
#include "gui/screen_template.h"
#include "gui/shapes.h"
#include "gui/text.h"
#include "gui/text_colours.h"
