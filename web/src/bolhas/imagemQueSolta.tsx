// The picture of a bubble, let go as soon as its row leaves the page. A row the list no longer draws stays
// alive until the next garbage collection, and with it the decoded picture its <img> holds: the engine counts
// none of that memory towards collecting, so under arrivals every photo that scrolled past stayed decoded for
// minutes. Without a source the element holds nothing, and the engine's cache lets the picture go at once.
import { useLayoutEffect, useRef, type ImgHTMLAttributes } from "react";

export function ImagemQueSolta(props: ImgHTMLAttributes<HTMLImageElement>) {
  const ref = useRef<HTMLImageElement>(null);
  useLayoutEffect(() => {
    const img = ref.current;
    return () => img?.removeAttribute("src");
  }, []);
  return <img ref={ref} {...props} />;
}
