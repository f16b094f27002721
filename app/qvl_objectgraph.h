#pragma once
// The long-lived objects of the program, built once by the main canvas in a
// fixed order and torn down in reverse.
class qvl_audiomanager;
class qvl_bufferpool;
class qvl_render;
class qvl_settings;

extern qvl_bufferpool* graph_bufferpool;     // one acquired use
extern qvl_settings* graph_settings;         // one acquired use
extern qvl_audiomanager* graph_time_source;  // one acquired use
extern qvl_render* graph_render;             // the output stage
