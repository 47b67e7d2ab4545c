#pragma once
// A libavfilter graph as the benchmarks run their peers: buffer sources "in0" … "inN" fed with the
// given frames, the filters, and a buffer sink "out", on a given number of threads (0: all). A
// graph that cannot be set up ends the benchmark with a message instead of a figure.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
}

class TBenchFilterGraph {
public:
  // AOutFormat: the only format the sink takes (AV_PIX_FMT_NONE: whatever the filters give).
  TBenchFilterGraph(const std::string& AFilters, const std::vector<AVFrame*>& AInputs, int AThreads,
                    AVPixelFormat AOutFormat = AV_PIX_FMT_NONE)
      : FInputs(AInputs) {
    av_log_set_level(AV_LOG_ERROR);
    FGraph = avfilter_graph_alloc();
    FGraph->nb_threads = AThreads;
    AVFilterInOut* outputs = nullptr;
    for (size_t i = AInputs.size(); i-- > 0;) {
      const AVFrame* f = AInputs[i];
      const std::string name = "in" + std::to_string(i);
      const std::string args = "video_size=" + std::to_string(f->width) + "x" + std::to_string(f->height) +
                               ":pix_fmt=" + std::to_string(f->format) + ":time_base=1/30:pixel_aspect=1/1";
      AVFilterContext* src = nullptr;
      if (avfilter_graph_create_filter(&src, avfilter_get_by_name("buffer"), name.c_str(), args.c_str(), nullptr,
                                       FGraph) < 0)
        Fail("cannot make a buffer source");
      FSources.insert(FSources.begin(), src);
      AVFilterInOut* o = avfilter_inout_alloc();
      o->name = av_strdup(name.c_str());
      o->filter_ctx = src;
      o->next = outputs;
      outputs = o;
    }
    if (avfilter_graph_create_filter(&FSink, avfilter_get_by_name("buffersink"), "out", nullptr, nullptr, FGraph) < 0)
      Fail("cannot make the sink");
    if (AOutFormat != AV_PIX_FMT_NONE) {
      const AVPixelFormat formats[] = {AOutFormat, AV_PIX_FMT_NONE};
      av_opt_set_int_list(FSink, "pix_fmts", formats, AV_PIX_FMT_NONE, AV_OPT_SEARCH_CHILDREN);
    }
    AVFilterInOut* inputs = avfilter_inout_alloc();
    inputs->name = av_strdup("out");
    inputs->filter_ctx = FSink;
    const int parsed = avfilter_graph_parse_ptr(FGraph, AFilters.c_str(), &inputs, &outputs, nullptr);
    avfilter_inout_free(&inputs);
    avfilter_inout_free(&outputs);
    if (parsed < 0 || avfilter_graph_config(FGraph, nullptr) < 0) Fail("cannot set up " + AFilters);
    FOut = av_frame_alloc();
  }
  ~TBenchFilterGraph() {
    av_frame_free(&FOut);
    avfilter_graph_free(&FGraph);
  }
  TBenchFilterGraph(const TBenchFilterGraph&) = delete;
  TBenchFilterGraph& operator=(const TBenchFilterGraph&) = delete;

  // Whether libavfilter put a filter of this kind into the graph (a "scale" to make formats meet).
  bool Holds(const char* AFilter) const {
    for (unsigned i = 0; i < FGraph->nb_filters; ++i)
      if (std::strcmp(FGraph->filters[i]->filter->name, AFilter) == 0) return true;
    return false;
  }
  // The filters libavfilter added to make the formats meet, each after a space.
  std::string Inserted() const {
    std::string names;
    for (unsigned i = 0; i < FGraph->nb_filters; ++i)
      if (std::strncmp(FGraph->filters[i]->name, "auto_", 5) == 0) names += std::string(" ") + FGraph->filters[i]->name;
    return names;
  }

  // One picture through the graph: each source gets its frame again (the sources keep their
  // buffers, so every run writes a new output). The output stays valid until the next run.
  const AVFrame* Run() {
    av_frame_unref(FOut);
    for (size_t i = 0; i < FInputs.size(); ++i) {
      FInputs[i]->pts = FPts;
      if (av_buffersrc_add_frame_flags(FSources[i], FInputs[i], AV_BUFFERSRC_FLAG_KEEP_REF) < 0) Fail("cannot send");
    }
    ++FPts;
    if (av_buffersink_get_frame(FSink, FOut) < 0) Fail("no frame came out");
    return FOut;
  }

  [[noreturn]] static void Fail(const std::string& AWhat) {
    std::fflush(stdout);
    std::fprintf(stderr, "libavfilter: %s\n", AWhat.c_str());
    std::exit(1);
  }

private:
  std::vector<AVFrame*> FInputs;
  AVFilterGraph* FGraph = nullptr;
  std::vector<AVFilterContext*> FSources;
  AVFilterContext* FSink = nullptr;
  AVFrame* FOut = nullptr;
  int64_t FPts = 0;
};
