// The zoom of the whole frame in the viewer: its steps, the scale that fits a
// frame into the window, and how a scale reads in the status bar. No widget
// here.
//
// A scale is control pixels per frame pixel. The steps above 1:1 are whole
// numbers, so that every frame pixel is a square block of the same size; the
// steps below are whole fractions, so that every shown pixel stands for the
// same number of frame pixels. Fit to window takes any scale in the range.
#pragma once

#include <QSize>
#include <QString>

#include <array>

constexpr double kMinViewScale = 1.0 / 8;
constexpr double kMaxViewScale = 16.0;

// Smallest first.
constexpr std::array<double, 13> kViewScaleSteps = {
    1.0 / 8, 1.0 / 6, 1.0 / 4, 1.0 / 3, 1.0 / 2, 1.0, 2.0, 3.0, 4.0, 6.0, 8.0, 12.0, 16.0};

// The next step above `scale` (the largest when there is none), and the next
// below it (the smallest when there is none). A scale between two steps, such
// as one that fits the window, goes to the nearer step in the direction asked.
double NextViewScale(double scale);
double PreviousViewScale(double scale);

// The largest scale at which a frame of `frame` pixels fits in `viewport`
// whole, within the range of steps. An empty frame or viewport gives 1:1.
double FitViewScale(QSize viewport, QSize frame);

// "Zoom 100%", "Zoom 12.5%", "Zoom 1600%", "Zoom 54.7%": at most one decimal.
QString ZoomText(double scale);
