#pragma once
// JUCE's message loop on the host's main thread: an idle hook that
// dispatches JUCE's pending messages and the descriptors of JUCE's event
// loop watched by the host (kept current as JUCE adds and removes them).

/** Registers the idle hook and the descriptors, once per process; later
    calls do nothing. Main thread, after juce::MessageManager::getInstance. */
void orvelverb_control_startjuceidle();

/** The idle hook: dispatches what JUCE has pending (at most a bounded number
    of messages per call); nonzero when something ran. */
long orvelverb_control_juceidle (void* context);
