#pragma once
// Gives the export engine its steps after the encode: the fast-start rewrite, the HTML5 page and the
// export summary.

// Called once at start. A failing rewrite or a missing page template then ends the export with its
// text as the export's error; the video stays in the working folder as the encoder wrote it.
void InstallExportSteps();
