#pragma once

#include <QtGlobal>

#include <functional>

/// What one download may take. Pages and files come from anywhere, so every
/// download ends: after a silent spell, past a size, after a few redirects,
/// or when the caller asks it to stop.
struct HxDownloadLimits
{
    /// Longest wait for the next bytes, from the request on (ms).
    int idleTimeoutMs = 30000;
    /// Larger bodies are refused; a few MB hold any page or preset file.
    qint64 maxBytes = 4 * 1024 * 1024;
    /// Redirects followed before the download fails; HTTPS never leads to HTTP.
    int maxRedirects = 5;
    /// Polled while the download runs; true stops it at once with an error.
    std::function<bool()> cancelRequested;
};
