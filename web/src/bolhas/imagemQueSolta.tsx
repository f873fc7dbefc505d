// The pictures and videos of a bubble, let go as soon as their row leaves the page. A row the list no longer
// draws stays alive until the next garbage collection, and with it the decoded picture its <img> holds or the
// player its <video> keeps: the engine counts none of that memory towards collecting, so under arrivals every
// photo that scrolled past stayed decoded for minutes. Without a source the element holds nothing, and the
// engine's cache lets the picture go at once; a video also needs a load to drop its player.
import { useLayoutEffect, useRef, type ImgHTMLAttributes, type VideoHTMLAttributes } from "react";

export function ImagemQueSolta(props: ImgHTMLAttributes<HTMLImageElement>) {
  const ref = useRef<HTMLImageElement>(null);
  useLayoutEffect(() => {
    const img = ref.current;
    return () => img?.removeAttribute("src");
  }, []);
  return <img ref={ref} {...props} />;
}

export function VideoQueSolta(props: VideoHTMLAttributes<HTMLVideoElement>) {
  const ref = useRef<HTMLVideoElement>(null);
  useLayoutEffect(() => {
    const video = ref.current;
    return () => {
      if (!video) return;
      video.removeAttribute("src");
      video.removeAttribute("poster");
      video.load();
    };
  }, []);
  return <video ref={ref} {...props} />;
}
