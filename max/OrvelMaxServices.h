#pragma once
/** The service messages shared by the main externals and the helpers a
    class's main, new and free use to register them and to set up the dump
    outlet and the signal inlets and outlets. Thread: main.

    A class's main, after orvelmax_init:
        t_class* c = class_new ("name", (method) my_new, (method) my_free, sizeof (t_my), nullptr, A_GIMME, 0);
        orvelmax_adddocumentationattributes (c, "name", "1.0.0");   // before any method
        orvelmax_usedictionaryconstructor (c);                       // new gets the box dictionary
        orvelmax_addservicemethods (c); orvelmax_adddumpmethod (c); orvelmax_addresetmethod (c);
        orvelmax_addassistmethod (c, (method) my_assist); ...
        class_dspinit (c); class_register (CLASS_BOX, c);
    and its new:
        t_my* x = (t_my*) orvelmax_alloc (c);
        orvelmax_dspsetup ((t_object*) x, ins, outs, 1); orvelmax_createdumpoutlet ((t_object*) x);
        if (failed) return orvelmax_abandon ((t_object*) x);   // runs my_free, returns null
        orvelmax_resetallattributes ((t_object*) x); */

#include "platform/maxhost/MaxApi.h"

// ---- registration (a class's main) ------------------------------------------
/** Adds the hidden documentation attributes classdigest, classdescription,
    classseealso (labels from the documentation registry entry of the class
    name) and externalversion (label = the version text). Call before the
    methods are added: their digests are filed on classdescription. */
void orvelmax_adddocumentationattributes (t_class* c, const char* className, const char* versionText);
/** Adds one hidden documentation attribute whose label is the text. */
void orvelmax_adddocumentationattribute (t_class* c, const char* attributeName, const char* labelText);
void orvelmax_addassistmethod (t_class* c, method handler);
void orvelmax_adddsp64method (t_class* c, method handler);
/** Sets the class flag with which new receives the box dictionary. */
void orvelmax_usedictionaryconstructor (t_class* c);
/** generatexml, version, postattributes, getvalueof, setvalueof, preset,
    recallpreset, exportdict, dumpdict and dictionary, documented. */
void orvelmax_addservicemethods (t_class* c);
void orvelmax_adddumpmethod (t_class* c);
void orvelmax_addresetmethod (t_class* c);
void orvelmax_addpostdspstatusmethod (t_class* c);
void orvelmax_addpostdspstatemethod (t_class* c, method handler);
/** Adds a handler with A_GIMME; a failure posts "error when adding method %s". */
void orvelmax_addgimmemethod (t_class* c, method handler, const char* name);
/** Adds a handler with no argument; a failure posts "error when adding method %s". */
void orvelmax_addnothingmethod (t_class* c, method handler, const char* name);

// ---- objects (new and free) -----------------------------------------------
/** object_alloc of the class. */
void* orvelmax_alloc (t_class* c);
/** For a new that gives up after orvelmax_alloc: frees the object through
    its class's free routine and returns null (new's result). */
void* orvelmax_abandon (t_object* x);
/** Signal inlets (z_dsp_setup) and signal outlets; noInPlace 1 asks for
    distinct input and output vectors. The record starts with t_pxobject. */
void orvelmax_dspsetup (t_object* x, long inlets, long outlets, long noInPlace);
/** z_dsp_free, only for an object whose orvelmax_dspsetup ran. */
void orvelmax_dspfree (t_object* x);
/** Runs the reset handler with no arguments. */
void orvelmax_resetallattributes (t_object* x);

// ---- handlers -------------------------------------------------------------
void orvelmax_dump (t_object* x, t_symbol* s, long ac, t_atom* av);
void orvelmax_reset (t_object* x, t_symbol* s, long ac, t_atom* av);
void orvelmax_postattributes (t_object* x, t_symbol* s, long ac, t_atom* av);
void orvelmax_version (t_object* x);
void orvelmax_postdspstatus (t_object* x);
void orvelmax_generatexml (t_object* x);
void orvelmax_dumpdict (t_object* x, t_symbol* s, long ac, t_atom* av);
void orvelmax_exportdict (t_object* x, t_symbol* s, long ac, t_atom* av);
void orvelmax_dictionary (t_object* x, t_symbol* name);
